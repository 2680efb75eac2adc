#include "ui/DialogUnits.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdlib>

int DialogUnits::mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long p = static_cast<long long>(a) * b;
    long long half = std::llabs(static_cast<long long>(c)) / 2;
    long long q = (p >= 0) == (c > 0) ? (std::llabs(p) + half) / std::llabs(static_cast<long long>(c))
                                      : -((std::llabs(p) + half) / std::llabs(static_cast<long long>(c)));
    return static_cast<int>(q);
}

DialogUnits DialogUnits::forFont(const QFont& font) {
    QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    DialogUnits u;
    u.baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    u.baseY = metrics.height();
    if (u.baseX <= 0) u.baseX = 6;
    if (u.baseY <= 0) u.baseY = 13;
    return u;
}

QFont dialogFont(int points, const QString& face) {
    QFont font;
    if (face.isEmpty() || face.startsWith("MS Sans Serif") || face.startsWith("MS Shell Dlg"))
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    else
        font = QFont(face);
    if (points > 0) font.setPointSize(points);
    return font;
}
