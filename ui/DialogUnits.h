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

// The font of a dialog resource. The stock dialog faces ("MS Sans Serif",
// "MS Shell Dlg") at their usual 8 points become the dialog base font at its
// own size (another size scales it), so every dialog follows the desktop's
// font and with it the screen's scale; other faces stay as the resource says.
QFont dialogFont(int points, const QString& face);

// The base font of every dialog: the desktop's own font, or the user's
// custom font when one was chosen (the Application sets it at start and
// after a font choice; dialogs made afterwards follow it).
QFont dialogBaseFont();
void setDialogBaseFont(const QFont& font);
void resetDialogBaseFont();   // back to the desktop's font
