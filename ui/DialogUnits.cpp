/*
 * Turns dialog units into pixels and picks the font they are measured from. dialogFont chooses the
 * font for a resource, forFont measures it, and toPixels in the header scales through mulDiv. The
 * custom base font is shared state behind baseMutex and is handed out by copy, so a change reaches
 * later calls only.
 */
#include "ui/DialogUnits.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdlib>
#include <mutex>
#include <optional>

// Rounds halves away from zero: 7 * 6 / 4 is 10.5 and gives 11, and -7 gives -11. The product is
// taken in 64 bits, so it cannot overflow before the division.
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
    // The string holds 52 letters, so dividing by 26 gives twice the average width, and (n + 1) /
    // 2 halves it rounded up: 338 pixels give 13, then 7.
    u.baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    u.baseY = metrics.height();
    if (u.baseX <= 0) u.baseX = 6;
    if (u.baseY <= 0) u.baseY = 13;
    return u;
}

namespace {
std::mutex baseMutex;
std::optional<QFont>& customBase() {
    static std::optional<QFont> font;
    return font;
}
constexpr int kStockPoints = 8;
}  // namespace

QFont dialogBaseFont() {
    std::lock_guard<std::mutex> hold(baseMutex);
    if (customBase()) return *customBase();
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

void setDialogBaseFont(const QFont& font) {
    std::lock_guard<std::mutex> hold(baseMutex);
    customBase() = font;
}

void resetDialogBaseFont() {
    std::lock_guard<std::mutex> hold(baseMutex);
    customBase().reset();
}

QFont dialogFont(int points, const QString& face) {
    // Matching by prefix also catches longer names such as "MS Shell Dlg 2".
    if (!face.isEmpty() && !face.startsWith("MS Sans Serif") && !face.startsWith("MS Shell Dlg")) {
        QFont font(face);
        if (points > 0) font.setPointSize(points);
        return font;
    }
    QFont font = dialogBaseFont();
    if (points > 0 && points != kStockPoints) {
        // A QFont is sized in points or in pixels and reports -1 for the other. A 10 point base
        // with a resource size of 12 becomes 15.
        if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * points / kStockPoints);
        else if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() * points / kStockPoints);
    }
    return font;
}
