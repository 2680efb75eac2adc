#pragma once
// Message text crosses to Qt as UTF-8. The program's own texts and the
// configuration are Windows-1252 (ui/Cp1252.h); what a message says is made
// UTF-8 by mail/DisplayText.h, and what the user types into a message comes
// back as UTF-8 so that no character is cut to "?". Every widget text has
// both doors: the plain one (Windows-1252) and the one named ...Utf8.

#include <QString>
#include "base/String.h"

// Invalid sequences (there should be none: display texts are valid UTF-8)
// show as U+FFFD.
QString toQtUtf8(std::string_view utf8);
inline QString toQtUtf8(const String& utf8) { return toQtUtf8(utf8.view()); }
String fromQtUtf8(const QString& text);
