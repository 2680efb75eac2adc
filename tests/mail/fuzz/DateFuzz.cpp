// Any "Date: " text parses; a parsed date with ordinary fields formats and
// parses back to itself.

#include <cstdint>
#include <cstdlib>
#include "mail/MailDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    SystemTime t = parseMailDate(input);
    String text = formatMailDate(t);
    if (t.month >= 1 && t.month <= 12 && t.dayOfWeek <= 6 && t.day >= 1 && t.day <= 28 && t.hour < 24 &&
        t.minute < 60 && t.second < 60 && t.year >= 1971 && t.year < 9999) {
        SystemTime back = parseMailDate(text.view());
        if (back.day != t.day || back.month != t.month || back.year != t.year || back.hour != t.hour ||
            back.minute != t.minute || back.second != t.second)
            std::abort();
    }
    return 0;
}
