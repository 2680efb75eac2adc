#include "ui/SessionEnd.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include "ui/GuiLoop.h"
#include "ui/Notifications.h"
#include "ui/WindowRegistry.h"

namespace {
int wakeFds[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe, nothing else. The interrupted
// code may be about to read errno, which a failing write would change.
void onTerminate(int) {
    const int saved = errno;
    const char byte = 1;
    if (wakeFds[1] >= 0) (void)!::write(wakeFds[1], &byte, 1);
    errno = saved;
}
}  // namespace

namespace gui {

int broadcastEndSession() {
    int reached = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const WindowHandle h = w->property("kestoHandle").toULongLong();
        if (h && WindowRegistry::post(h, WM_ENDSESSION, 1, 0)) ++reached;
    }
    if (reached == 0)
        if (GuiLoop* loop = mainLoop()) loop->post(WM_QUIT, 0, 0);
    return reached;
}

void watchSessionEnd() {
    static bool watching = false;
    if (watching || !qApp) return;
    watching = true;
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { broadcastEndSession(); });
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {}
        broadcastEndSession();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // The first SIGTERM asks politely; the handler is then reset, so a
    // second one ends the program even if the windows do not answer.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace gui
