#pragma once
// Helpers for the tests against the real servers of scripts/test-servers.sh.

#include <string>
#include <vector>
#include "net/Pop3Client.h"
#include "tests/support/TestServers.h"

using Lines = std::vector<std::string>;

// A mail user of the servers: name, password, Maildir.
struct MailUser {
    std::string name, password, maildir;
    static MailUser named(const std::string& name);
};

// Drops a message (lines without line ends) into the user's Maildir "new",
// as a delivery would, with LF line ends.
void dropIntoMaildir(const MailUser& user, const Lines& lines);
// Deletes every message of the mailbox through POP3.
void emptyMailbox(const MailUser& user);
// Connects and logs in; fails the test otherwise.
bool popLogin(Pop3Client& client, const MailUser& user);
// The lines of a multi-line response, read to its end.
Lines readResponse(LineStream& stream);
// A text unique to this run, for Message-IDs and subjects.
std::string uniqueTag();
