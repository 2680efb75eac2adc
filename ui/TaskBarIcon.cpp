/*
 * Shows a system tray icon through Qt and turns clicks on it into messages posted to a window.
 * setup only stores the window, icon id and message; the first setIcon creates the tray object and
 * binds those values into its click handler, so setup has to come before it. Animation frames
 * enter through showFrame and take the same setIcon path. The tray object is touched only inside
 * gui::invoke.
 */
#include "ui/TaskBarIcon.h"

#include <QSystemTrayIcon>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/Window.h"
#include "ui/WindowRegistry.h"

uint32_t trayMouseMessage(int reason) {
    switch (reason) {
    case QSystemTrayIcon::Context: return WM_RBUTTONUP;
    case QSystemTrayIcon::DoubleClick: return WM_LBUTTONDBLCLK;
    default: return WM_LBUTTONUP;   // Trigger and MiddleClick
    }
}

// The thread has to be gone before remove(), because a late showFrame would reach setIcon and
// create the icon again.
TaskBarIcon::~TaskBarIcon() {
    requestStop();
    gui::waitUntil([this] { return !threadAlive(); }, -1);
    remove();
}

bool TaskBarIcon::isAvailable() {
    bool available = false;
    gui::invoke([&] { available = QSystemTrayIcon::isSystemTrayAvailable(); });
    return available;
}

void TaskBarIcon::setup(Window* window, uint32_t iconId, uint32_t notificationMessage) {
    window_ = window;
    iconId_ = iconId;
    message_ = notificationMessage;
}

void TaskBarIcon::setIcon(const QIcon& icon) {
    const WindowHandle target = window_ ? window_->handle() : 0;
    // The click handler gets copies, so a later setup has no effect on an existing icon until
    // remove() and a new setIcon.
    const uint32_t message = message_, id = iconId_;
    const QString tip = toQt(tip_);
    gui::invoke([&] {
        if (!tray_) {
            tray_ = new QSystemTrayIcon(icon);
            tray_->setToolTip(tip);
            QObject::connect(tray_.data(), &QSystemTrayIcon::activated, tray_.data(),
                             [target, message, id](QSystemTrayIcon::ActivationReason reason) {
                                 WindowRegistry::post(target, message, id, static_cast<intptr_t>(trayMouseMessage(reason)));
                             });
            tray_->show();
        } else {
            tray_->setIcon(icon);
        }
    });
    added_ = true;
}

void TaskBarIcon::setTip(const String& text) {
    // Kept even while there is no icon; setIcon applies it when it creates one.
    tip_ = text.left(63);
    const QString tip = toQt(tip_);
    gui::invoke([&] {
        if (tray_) tray_->setToolTip(tip);
    });
}

String TaskBarIcon::tip() const { return tip_; }

void TaskBarIcon::remove() {
    gui::invoke([&] {
        delete tray_.data();
        tray_ = nullptr;
    });
    added_ = false;
}

void TaskBarIcon::showFrame(int index) {
    IconAnimator::showFrame(index);
    setIcon(frameIcon(index));
}
