#include "ui/Icons.h"

#include <QApplication>
#include <QStyle>
#include "ui/Resources.h"

QIcon resourceIcon(int id) {
    const ImageResource* image = Resources::image(id);
    return image ? QIcon(image->path) : QIcon();
}

QIcon systemIcon(SystemIcon kind) {
    QStyle* style = QApplication::style();
    switch (kind) {
    case SystemIcon::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case SystemIcon::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case SystemIcon::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}
