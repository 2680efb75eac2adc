#pragma once
// Python's email package as the oracle for decoded message text.

#include <string>
#include <vector>

// Runs a program (no shell) and returns what it wrote to its standard
// output; `ok` false when it could not start or did not exit with 0.
std::string runProgram(const std::vector<std::string>& argv, bool& ok);
// The text fields of a message file as Python's email package decodes them
// (tests/mail/oracle/decode_message.py): subject, from, first text part, as
// UTF-8; empty when Python could not be run.
std::vector<std::string> pythonDecoded(const std::string& path);
