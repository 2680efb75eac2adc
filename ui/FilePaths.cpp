/*
 * Converts paths between the program's byte strings and Qt's strings with QFile's file name
 * encoding, one function per direction.
 */
#include "ui/FilePaths.h"

#include <QFile>

QString pathToQt(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

String pathFromQt(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return String(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
