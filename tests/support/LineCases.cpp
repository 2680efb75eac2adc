#include "tests/support/LineCases.h"

const std::vector<LineCase>& lineCases() {
    static const std::string longLine(70001, 'q');  // past the 64 KB read-ahead buffers
    static const std::vector<LineCase> cases = {
        {"a\r\nlast", {{"a", true}, {"last", false}}},
        {"ab\r\n", {{"ab", true}}},
        {"", {}},
        {"\r\n\r\n", {{"", true}, {"", true}}},
        {"a\nb\rc\r\n", {{"a\nb\rc", true}}},  // a lone LF or CR does not end a line
        {"x\r", {{"x\r", false}}},             // a CR at the very end stays in the line
        {"\r", {{"\r", false}}},
        {"a\r\r\nb\r\r", {{"a\r", true}, {"b\r\r", false}}},
        {". \r\n..\r\n", {{". ", true}, {"..", true}}},
        {longLine + "\r\n" + longLine, {{longLine, true}, {longLine, false}}},
    };
    return cases;
}

LinesSeen readEveryLine(LineStream& stream) {
    LinesSeen seen;
    String line;
    for (;;) {
        bool terminated = stream.readLine(line);
        if (!terminated && line.isEmpty()) break;
        seen.emplace_back(line.str(), terminated);
        if (!terminated) break;
    }
    return seen;
}
