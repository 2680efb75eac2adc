/*
 * Builds a QToolBar inside a dialog and maps its actions to command ids. create has to succeed
 * before addButton can add anything, while images may be loaded earlier; they collect in one list,
 * and a button picks its picture by index in that list. Each button carries its command id as a
 * property, which serves both to post WM_COMMAND on a click and to find the action again for
 * enabling or checking. Work on the widget and the image list runs through gui::invoke.
 */
#include "ui/Toolbar.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QToolBar>
#include "ui/Dialog.h"
#include "ui/GuiThread.h"
#include "ui/ImageStrip.h"
#include "ui/Resources.h"
#include "ui/WindowRegistry.h"

namespace {
// Separators are skipped because they carry no command property: it would read as 0 and match a
// search for command 0. The first match wins if two buttons share an id.
QAction* actionFor(QToolBar* bar, int commandId) {
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->property("kestoCommand").toInt() == commandId) return a;
    return nullptr;
}

}  // namespace

QIcon standardToolbarIcon(int image) {
    // The desktop's icon theme first; our own pictures where it has none.
    struct Entry { const char* theme; const char* own; };
    // Indexed directly by StandardImage, so the order must follow that enum: STD_PASTE is 2 and
    // picks the third entry, "edit-paste". A new image needs a line in both places.
    static const Entry entries[] = {
        {"edit-cut", "cut"},        {"edit-copy", "copy"},          {"edit-paste", "paste"},
        {"edit-undo", "undo"},      {"edit-redo", "redo"},          {"edit-delete", "delete"},
        {"document-new", "new"},    {"document-open", "open"},      {"document-save", "save"},
        {"document-print-preview", "printpre"}, {"document-properties", "properties"},
        {"help-contents", "help"},  {"edit-find", "find"},          {"edit-find-replace", "replace"},
        {"document-print", "print"},
    };
    if (image < STD_CUT || image > STD_PRINT) return QIcon();
    const Entry& e = entries[image];
    const QIcon own(QString(":/kesto/icons/std-%1.svg").arg(e.own));
    return QIcon::hasThemeIcon(e.theme) ? QIcon::fromTheme(e.theme) : own;
}


// Returns 0 for success and 1 when the dialog has no widget yet; in that case bar_ stays unset and
// addButton fails.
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
        // The handler holds the window's handle, not a pointer to the Dialog, and is tied to the
        // bar, so it ends with it.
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
        // The set goes behind the images already there, and buttons must add this offset. On an
        // empty list it returns 0 and takes 0 to 14, so a strip added next starts at 15.
        first = static_cast<int>(images_.size());
        for (int i = STD_CUT; i <= STD_PRINT; ++i) images_.push_back(standardToolbarIcon(i));
    });
    return first;
}

int Toolbar::addBitmap(int bitmapResourceId, int imageWidth, int imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) return -1;
    int first = -1;
    gui::invoke([&] {
        const QList<QIcon> strip = imageStrip(bitmapResourceId, imageWidth, imageHeight);
        // An empty strip leaves the result at -1 and both the icon size and the list unchanged.
        if (strip.isEmpty()) return;
        if (bar_) bar_->setIconSize(QSize(imageWidth, imageHeight));
        first = static_cast<int>(images_.size());
        images_.append(strip);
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
        // An image index outside the list still gives a button, without a picture.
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

// Separators count too, since each is an action of the bar.
int Toolbar::buttonCount() const {
    int n = 0;
    gui::invoke([&] {
        if (bar_) n = static_cast<int>(bar_->actions().size());
    });
    return n;
}
