#pragma once
// The text of a message on its way to an SMTP or NNTP server: every line
// ends in CR LF and a line that begins with a dot gets a second one, so that
// no line of the text can pass for the "." that ends it.

#include <cstddef>
#include <string>
#include <string_view>

// Appends one line of text, dot-stuffed, with CR LF. A CR or LF inside the
// text (a line that was split on CR LF only, from a file with other line
// ends) also ends a line there: a bare line end must never reach the server,
// which might take it for one and see the end of the text, or a command, in
// what follows. Returns the number of bytes appended.
size_t appendStuffedLine(std::string& out, std::string_view text);

// True when the text can go out as one command line: no CR, LF or NUL.
bool isSafeCommandLine(std::string_view line);
