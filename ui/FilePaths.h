#pragma once
// File names cross to Qt as the file system's bytes, never as program text:
// a path is what the kernel takes, and on this desktop that is UTF-8, so
// "Fattura è.pdf" is the bytes C3 A8 where the program's own Windows-1252
// texts have E8. Every path a dialog returns, or that a widget is handed
// (an initial name, a folder), goes through this pair.

#include <QString>
#include "base/String.h"

QString pathToQt(std::string_view path);
inline QString pathToQt(const String& path) { return pathToQt(path.view()); }
String pathFromQt(const QString& path);
