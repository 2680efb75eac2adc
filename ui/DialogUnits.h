#pragma once
// Dialog units: x counts quarters of the dialog font's average character
// width, y eighths of its height. Rounded as MulDiv rounds.
#include <QRect>

class QFont;

struct DialogUnits {
    int baseX = 6;   // average character width in pixels
    int baseY = 13;  // character height in pixels

    static DialogUnits forFont(const QFont& font);
    int toPixelsX(int units) const { return mulDiv(units, baseX, 4); }
    int toPixelsY(int units) const { return mulDiv(units, baseY, 8); }
    QRect toPixels(int x, int y, int width, int height) const {
        return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
    }
    static int mulDiv(int a, int b, int c);
};

// The font of a dialog resource: the stock dialog faces become Qt's default
// proportional font at the resource's size.
QFont dialogFont(int points, const QString& face);
