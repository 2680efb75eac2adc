#!/usr/bin/env python3
# The decoded text of a message as Python's email package reads it: the
# subject, the sender and the first text part, each printed as the hex of its
# UTF-8 on a line of its own. Used by the display text tests as an oracle.
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_bytes(f.read(), policy=email.policy.default)
body = ""
for part in message.walk():
    if part.get_content_maintype() == "text":
        body = part.get_content()
        break
for text in (str(message.get("Subject", "")), str(message.get("From", "")), body):
    print(text.encode("utf-8").hex())
