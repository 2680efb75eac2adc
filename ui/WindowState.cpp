// Window state operations of Window: raising, the foreground question and
// topmost. Like every widget operation they run on the GUI thread, so any
// thread may call them.
#include <QWidget>
#include <QWindow>
#include "ui/GuiThread.h"
#include "ui/ShowAgain.h"
#include "ui/Window.h"

void gui::showAgain(QWidget* w) {
    if (w->windowState() & Qt::WindowMaximized)
        w->showMaximized();   // also ends a minimised state
    else
        w->showNormal();
}

void Window::raise() {
    gui::invoke([&] {
        if (QWidget* w = widget()) w->window()->raise();
    });
}

void Window::bringToFront() {
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        if (!w) return;
        if (w->isMinimized() || !w->isVisible()) gui::showAgain(w);
        w->raise();
        w->activateWindow();
    });
    setTopmost(true);
    setTopmost(false);
}

bool Window::isForeground() const {
    bool active = false;
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        active = w && w->isVisible() && w->isActiveWindow();
    });
    return active;
}

void Window::setTopmost(bool topmost) {
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        if (!w) return;
        const Qt::WindowFlags flags = topmost ? w->windowFlags() | Qt::WindowStaysOnTopHint
                                              : w->windowFlags() & ~Qt::WindowStaysOnTopHint;
        if (flags == w->windowFlags()) return;
        // QWidget::setWindowFlags would hide the window: change the flag on
        // the widget's record and on the native window, which keeps it shown.
        w->overrideWindowFlags(flags);
        if (QWindow* native = w->windowHandle()) native->setFlags(flags);
    });
}

bool Window::isTopmost() const {
    bool topmost = false;
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        topmost = w && (w->windowFlags() & Qt::WindowStaysOnTopHint);
    });
    return topmost;
}
