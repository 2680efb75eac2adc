#pragma once
// Menus from our menu resources, a window's menu bar, and popup menus at the
// mouse position. The Qt menus live on the GUI thread; a chosen item posts
// WM_COMMAND with its id to the window the menu belongs to.

#include <QPointer>
#include "base/String.h"

class QMenu;
class Window;
class Dialog;
struct MenuItemResource;

class Menu {
public:
    Menu() = default;
    ~Menu() { destroy(); }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    bool load(int menuResourceId);        // owned
    bool fromWindow(Dialog& window);      // the window's menu bar, not owned
    bool create();                        // an empty menu, owned
    bool createPopup();                   // an empty popup menu, owned
    // A window's system menu: Qt leaves it to the window manager, so there
    // is none to take; always false.
    bool systemMenu(Window& window);

    bool appendItem(int commandId, const String& text);
    bool check(int commandId, bool checked);
    bool enable(int commandId, bool enabled);
    bool isChecked(int commandId) const;
    int submenuCount() const;

    // Shows the submenu (or the menu itself for -1) at the mouse position and
    // waits, handling the calling thread's messages, until it closes. With
    // returnCommand the chosen id is returned (0 when cancelled) and no
    // command is sent; without it the choice arrives as WM_COMMAND.
    int popupAtCursor(Window& window, int submenuIndex, bool returnCommand);

    void destroy();                       // only when owned
    QMenu* qmenu() const { return menu_.data(); }   // GUI thread

    // Builds Qt menu items from resource items (GUI thread).
    static void fill(QMenu* menu, const std::vector<MenuItemResource>& items);

private:
    QPointer<QMenu> menu_;
    bool owned_ = false;
};
