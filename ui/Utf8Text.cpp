/*
 * Converts between the program's String holding UTF-8 bytes and Qt's QString, passing the length
 * along explicitly.
 */
#include "ui/Utf8Text.h"

QString toQtUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

String fromQtUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return String(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
