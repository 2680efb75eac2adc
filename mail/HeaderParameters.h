#pragma once
// The parameters of a structured header field (Content-Type,
// Content-Disposition): "; name=value" pairs, values plain or quoted, on the
// field's first line and on its continuation lines, and the long and
// non-ASCII forms other mail programs write for names ("filename*=UTF-8''
// Fattura%20marzo.pdf" and the numbered pieces "filename*0*=", "filename*1*=").

#include <string_view>
#include <vector>
#include "base/String.h"

class HeaderParameters {
public:
    // Reads every parameter of one line of the field: the text after the
    // value's first ';' on the first line, or a whole continuation line. A
    // parameter does not run on into the next line.
    void addLine(std::string_view text);

    // The value of parameter `name` (compared without regard to case), with
    // its quotes taken off. The long form wins over the plain one ("name*" or
    // its numbered pieces joined in order, percent escapes decoded into bytes,
    // which stay as they are); `charset` (if given) then receives the charset
    // the sender declared for those bytes, else "". Of a name given twice the
    // first counts. `longForm` (if given) says which form it was. False when
    // the parameter is not there.
    bool find(std::string_view name, String& value, String* charset = nullptr, bool* longForm = nullptr) const;

private:
    struct Entry {
        String name;   // as written, before any '*'
        int section;   // -1 for "name" and "name*", else the number of "name*N"
        bool extended; // the name ended in '*': percent escapes (and, first, a charset)
        String value;
    };
    std::vector<Entry> entries_;
};
