#include "platform/SystemError.h"

#include <cstring>
#include <locale.h>

String systemErrorText(int error) {
    // strerror_l in the user's locale (LC_MESSAGES from the environment).
    static locale_t userLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    // An unknown number has no name; its text would be the C library's own
    // "unknown error" phrase, in whatever language the locale gives.
    if (!strerrorname_np(error)) return String("Errore n. ") + String::fromInt(error).view();
    const char* text = nullptr;
    if (userLocale) text = strerror_l(error, userLocale);
    if (!text) text = std::strerror(error);
    String t(text ? text : "");
    if (t.isEmpty() || t.startsWith("Unknown error")) return String("Errore n. ") + String::fromInt(error).view();
    return t;
}
