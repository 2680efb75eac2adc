/*
 * Turns resource ids and message kinds into icons, giving a null icon for an unknown id and the
 * style's own picture where the theme lacks one.
 */
#include "ui/Icons.h"

#include <QApplication>
#include <QStyle>
#include "ui/Resources.h"

QIcon resourceIcon(int id) {
    const ImageResource* image = Resources::image(id);
    return image ? QIcon(image->path) : QIcon();
}

QIcon systemIcon(SystemIcon kind) {
    // The icon theme's message icons; the style's own where the theme has none.
    struct Entry { const char* theme; QStyle::StandardPixmap fallback; };
    static const Entry entries[] = {
        {"dialog-question", QStyle::SP_MessageBoxQuestion},
        {"dialog-warning", QStyle::SP_MessageBoxWarning},
        {"dialog-information", QStyle::SP_MessageBoxInformation},
        {"dialog-error", QStyle::SP_MessageBoxCritical},
    };
    // The enum value is the index, so the table must keep the order of SystemIcon.
    const Entry& e = entries[static_cast<int>(kind)];
    if (QIcon::hasThemeIcon(e.theme)) return QIcon::fromTheme(e.theme);
    return QApplication::style()->standardIcon(e.fallback);
}
