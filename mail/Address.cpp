#include "mail/Address.h"

String extractAddress(std::string_view text) {
    size_t angle = text.find('<');
    size_t at = text.find('@', angle == std::string_view::npos ? 0 : angle + 1);
    if (at == std::string_view::npos) return String();
    size_t start = 0;
    size_t space = text.rfind(' ', at);
    if (space != std::string_view::npos) start = space + 1;
    if (angle != std::string_view::npos && start < angle + 1) start = angle + 1;
    if (start < text.size() && text[start] == '<') ++start;
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '>') --end;
    if (end <= start) return String();
    return String(text.substr(start, end - start));
}

void splitAddressList(std::string_view text, LockedArray& list) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        size_t comma = text.find(',', pos);
        size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (end > pos) list.append(new String(text.substr(pos, end - pos)));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
}

void clearStringList(LockedArray& list) {
    LockHolder holder(list.lock());
    for (int32_t i = 0; i < list.count(); ++i) delete list.get<String>(i);
    list.clear();
}
