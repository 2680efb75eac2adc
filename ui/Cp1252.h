#pragma once
// Text crosses between the core (Windows-1252 bytes) and Qt (Unicode) only
// through these functions. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which 1252
// leaves undefined, map to the C1 control of the same number, so every byte
// survives a round trip. Characters that 1252 lacks become "?".

#include <QString>
#include "base/String.h"

char32_t cp1252ToUnicode(unsigned char byte);
// The 1252 byte for a code point, or -1 when 1252 has none.
int unicodeToCp1252(char32_t codePoint);

QString toQt(std::string_view text);
inline QString toQt(const String& text) { return toQt(text.view()); }
String fromQt(const QString& text);
