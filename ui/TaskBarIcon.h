#pragma once
// The notification-area icon. Clicks on it reach the window as the
// notification message (9947) with wParam = the icon id (1968) and lParam =
// the mouse message (WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK).
//
// isAvailable is false when the desktop has no notification area (the
// offscreen platform, a bare X server): the program then shows its main
// window at start instead, since nothing else could bring it up.

#include <QPointer>
#include "base/String.h"
#include "ui/IconAnimator.h"

class QSystemTrayIcon;

// The mouse message a click on the icon stands for (Qt's activation reason).
uint32_t trayMouseMessage(int activationReason);
class Window;

class TaskBarIcon : public IconAnimator {
public:
    ~TaskBarIcon() override;
    static bool isAvailable();

    void setup(Window* window, uint32_t iconId, uint32_t notificationMessage);
    void setIcon(const QIcon& icon);     // the first call adds the icon
    void setTip(const String& text);     // at most 63 characters
    void remove();
    bool isAdded() const { return added_; }
    String tip() const;
    void showFrame(int index) override;

private:
    Window* window_ = nullptr;
    uint32_t iconId_ = 0;
    uint32_t message_ = 0;
    std::atomic<bool> added_{false};
    QPointer<QSystemTrayIcon> tray_;
    String tip_;
};
