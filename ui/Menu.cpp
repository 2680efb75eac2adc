#include "ui/Menu.h"

#include <memory>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include "ui/Cp1252.h"
#include "ui/Dialog.h"
#include "ui/GuiThread.h"
#include "ui/ModalWait.h"
#include "ui/Resources.h"
#include "ui/WindowRegistry.h"

namespace {
const char* kCommandProperty = "kestoCommand";

QAction* findCommand(QMenu* menu, int commandId) {
    if (!menu) return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = findCommand(a->menu(), commandId)) return found;
        } else if (a->property(kCommandProperty).toInt() == commandId && !a->isSeparator()) {
            return a;
        }
    }
    return nullptr;
}
}  // namespace

void Menu::fill(QMenu* menu, const std::vector<MenuItemResource>& items) {
    for (const MenuItemResource& item : items) {
        switch (item.kind) {
        case MenuItemResource::Separator: menu->addSeparator(); break;
        case MenuItemResource::Popup: fill(menu->addMenu(item.text), item.children); break;
        case MenuItemResource::Item: {
            QAction* a = menu->addAction(item.text);
            a->setProperty(kCommandProperty, item.id);
            break;
        }
        }
    }
}

bool Menu::load(int menuResourceId) {
    destroy();
    const MenuResource* r = Resources::menu(menuResourceId);
    if (!r) return false;
    gui::invoke([&] {
        menu_ = new QMenu;
        fill(menu_.data(), r->items);
    });
    owned_ = true;
    return menu_ != nullptr;
}

bool Menu::fromWindow(Dialog& window) {
    destroy();
    bool found = false;
    gui::invoke([&] {
        DialogWidget* d = window.dialogWidget();
        if (!d) return;
        auto* bar = d->findChild<QMenuBar*>();
        if (!bar) return;
        // The bar's popups are gathered under a menu of its own.
        menu_ = bar->findChild<QMenu*>("kestoMenuBarRoot", Qt::FindDirectChildrenOnly);
        found = menu_ != nullptr;
    });
    owned_ = false;
    return found;
}

bool Menu::create() {
    destroy();
    gui::invoke([&] { menu_ = new QMenu; });
    owned_ = true;
    return true;
}

bool Menu::createPopup() { return create(); }

bool Menu::systemMenu(Window&) { return false; }

bool Menu::appendItem(int commandId, const String& text) {
    bool ok = false;
    QString t = toQt(text);
    gui::invoke([&] {
        if (!menu_) return;
        QAction* a = menu_->addAction(t);
        a->setProperty(kCommandProperty, commandId);
        ok = true;
    });
    return ok;
}

bool Menu::check(int commandId, bool checked) {
    bool ok = false;
    gui::invoke([&] {
        if (QAction* a = findCommand(menu_.data(), commandId)) {
            a->setCheckable(true);
            a->setChecked(checked);
            ok = true;
        }
    });
    return ok;
}

bool Menu::enable(int commandId, bool enabled) {
    bool ok = false;
    gui::invoke([&] {
        if (QAction* a = findCommand(menu_.data(), commandId)) {
            a->setEnabled(enabled);
            ok = true;
        }
    });
    return ok;
}

bool Menu::isChecked(int commandId) const {
    bool checked = false;
    gui::invoke([&] {
        if (QAction* a = findCommand(menu_.data(), commandId)) checked = a->isChecked();
    });
    return checked;
}

int Menu::submenuCount() const {
    int n = 0;
    gui::invoke([&] {
        if (!menu_) return;
        for (QAction* a : menu_->actions()) n += a->menu() ? 1 : 0;
    });
    return n;
}

int Menu::popupAtCursor(Window& window, int submenuIndex, bool returnCommand) {
    // Shared: the popup may answer after a thread quit ended the wait. The
    // caller's own loop is served while the menu is open: on the window's
    // thread that is the window's loop; on any other thread it is that
    // thread's (never the window's, which its own thread pumps).
    auto wait = std::make_shared<ModalWait>(window.isOwnerThread() ? window.ownerLoop() : nullptr);
    const WindowHandle target = window.handle();
    bool shown = false;
    gui::invoke([&] {
        if (!menu_) return;
        QMenu* popup = menu_.data();
        if (submenuIndex >= 0) {
            popup = nullptr;
            int i = 0;
            for (QAction* a : menu_->actions())
                if (a->menu() && i++ == submenuIndex) {
                    popup = a->menu();
                    break;
                }
        }
        if (!popup) return;
        // One answer per popup: the chosen command, or 0 when it closes
        // without a choice (aboutToHide comes before triggered).
        auto chosen = std::make_shared<int>(0);
        auto* context = new QObject(popup);
        QObject::connect(popup, &QMenu::triggered, context, [chosen](QAction* a) {
            *chosen = a->property(kCommandProperty).toInt();
        });
        QObject::connect(popup, &QMenu::aboutToHide, context, [chosen, context, wait, target, returnCommand] {
            // triggered is emitted after aboutToHide: answer once the event loop returns.
            QMetaObject::invokeMethod(context, [chosen, context, wait, target, returnCommand] {
                if (!returnCommand && *chosen) WindowRegistry::post(target, WM_COMMAND, static_cast<uintptr_t>(*chosen), 0);
                if (!wait->isFinished()) wait->finish(returnCommand ? *chosen : 0);
                context->deleteLater();
            }, Qt::QueuedConnection);
        });
        // The menu destroyed while shown (the window handled its closing
        // meanwhile): no answer will come, so the wait ends without a choice.
        QObject::connect(context, &QObject::destroyed, [wait] {
            if (!wait->isFinished()) wait->finish(0);
        });
        popup->popup(QCursor::pos());
        shown = true;
    });
    if (!shown) return 0;
    return wait->wait();
}

void Menu::destroy() {
    if (owned_) {
        QPointer<QMenu> m = menu_;
        gui::invoke([&] { delete m.data(); });
    }
    menu_ = nullptr;
    owned_ = false;
}
