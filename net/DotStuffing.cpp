/*
 * Prepares text for a dot-terminated transfer and checks command lines for characters that would
 * split them.
 */
#include "net/DotStuffing.h"

// Cuts the text at CR LF, lone CR or lone LF and stuffs each piece separately: ".a\n.b" becomes
// "..a\r\n..b\r\n" and returns 10. An empty text still appends one CR LF.
size_t appendStuffedLine(std::string& out, std::string_view text) {
    size_t before = out.size();
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("\r\n", start);
        std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty() && piece[0] == '.') out.push_back('.');
        out.append(piece).append("\r\n");
        if (end == std::string_view::npos) break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        if (start == text.size()) break;   // the line end was the last thing in the text
    }
    return out.size() - before;
}

bool isSafeCommandLine(std::string_view line) {
    // The length 3 is needed: without it the view would stop before the NUL.
    return line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}
