#include "ui/Toolbar.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include "ui/Dialog.h"
#include "ui/GuiThread.h"
#include "ui/Resources.h"
#include "ui/WindowRegistry.h"

namespace {
QAction* actionFor(QToolBar* bar, int commandId) {
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->property("kestoCommand").toInt() == commandId) return a;
    return nullptr;
}

QIcon standardIcon(int image) {
    struct Entry { const char* theme; QStyle::StandardPixmap fallback; };
    static const Entry entries[] = {
        {"edit-cut", QStyle::SP_DialogDiscardButton},     {"edit-copy", QStyle::SP_FileDialogContentsView},
        {"edit-paste", QStyle::SP_DialogApplyButton},     {"edit-undo", QStyle::SP_ArrowBack},
        {"edit-redo", QStyle::SP_ArrowForward},           {"edit-delete", QStyle::SP_TrashIcon},
        {"document-new", QStyle::SP_FileIcon},            {"document-open", QStyle::SP_DialogOpenButton},
        {"document-save", QStyle::SP_DialogSaveButton},   {"document-print-preview", QStyle::SP_FileDialogDetailedView},
        {"document-properties", QStyle::SP_FileDialogInfoView}, {"help-contents", QStyle::SP_DialogHelpButton},
        {"edit-find", QStyle::SP_FileDialogListView},     {"edit-find-replace", QStyle::SP_BrowserReload},
        {"document-print", QStyle::SP_ComputerIcon},
    };
    const Entry& e = entries[image];
    return QIcon::fromTheme(e.theme, QApplication::style()->standardIcon(e.fallback));
}
}  // namespace

int32_t Toolbar::create(Dialog& window, uint32_t, int controlId) {
    window_ = &window;
    const WindowHandle target = window.handle();
    bool made = false;
    gui::invoke([&] {
        DialogWidget* d = window.dialogWidget();
        if (!d) return;
        auto* bar = new QToolBar(d);
        bar->setProperty("kestoId", controlId);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(24, 24));
        QObject::connect(bar, &QToolBar::actionTriggered, bar, [target](QAction* a) {
            WindowRegistry::post(target, WM_COMMAND, makeCommandParam(a->property("kestoCommand").toInt(), 0), 0);
        });
        d->addToolbar(bar);
        bar_ = bar;
        made = true;
    });
    return made ? 0 : 1;
}

int Toolbar::addStandardBitmap(int standardBitmapId) {
    if (standardBitmapId != IDB_STD_LARGE_COLOR && standardBitmapId != 0) return -1;
    int first = -1;
    gui::invoke([&] {
        first = static_cast<int>(images_.size());
        for (int i = STD_CUT; i <= STD_PRINT; ++i) images_.push_back(standardIcon(i));
    });
    return first;
}

int Toolbar::addBitmap(int bitmapResourceId, int imageWidth, int imageHeight) {
    const ImageResource* image = Resources::image(bitmapResourceId);
    if (!image || imageWidth <= 0 || imageHeight <= 0) return -1;
    int first = -1;
    gui::invoke([&] {
        QPixmap strip(image->path);
        if (strip.isNull()) return;
        if (bar_) bar_->setIconSize(QSize(imageWidth, imageHeight));
        first = static_cast<int>(images_.size());
        for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth)
            images_.push_back(QIcon(strip.copy(x, 0, imageWidth, imageHeight)));
    });
    return first;
}

bool Toolbar::addButton(int image, int commandId, uint8_t state, uint8_t style, intptr_t, int) {
    state |= TBSTATE_ENABLED;
    bool ok = false;
    const QString tip = Resources::text(commandId);
    gui::invoke([&] {
        if (!bar_) return;
        if (style & TBSTYLE_SEP) {
            bar_->addSeparator();
            ok = true;
            return;
        }
        QAction* a = bar_->addAction(image >= 0 && image < images_.size() ? images_[image] : QIcon(), tip);
        a->setProperty("kestoCommand", commandId);
        a->setToolTip(tip);
        a->setCheckable(style & TBSTYLE_CHECK);
        a->setChecked(state & TBSTATE_CHECKED);
        a->setVisible(!(state & TBSTATE_HIDDEN));
        ok = true;
    });
    return ok;
}

void Toolbar::enableButton(int commandId, bool enabled) {
    gui::invoke([&] {
        if (QAction* a = actionFor(bar_.data(), commandId)) a->setEnabled(enabled);
    });
}

void Toolbar::checkButton(int commandId, bool checked) {
    gui::invoke([&] {
        if (QAction* a = actionFor(bar_.data(), commandId)) a->setChecked(checked);
    });
}

bool Toolbar::isButtonChecked(int commandId) const {
    bool checked = false;
    gui::invoke([&] {
        if (QAction* a = actionFor(bar_.data(), commandId)) checked = a->isChecked();
    });
    return checked;
}

int Toolbar::buttonCount() const {
    int n = 0;
    gui::invoke([&] {
        if (bar_) n = static_cast<int>(bar_->actions().size());
    });
    return n;
}
