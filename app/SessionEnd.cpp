/*
 * Turns SIGTERM, SIGINT, SIGHUP and Qt's commit-data request into one EndSession message posted to
 * the main window. The signal handler writes a byte into a pipe; a notifier on the read end wakes
 * the event loop, which drains the pipe and posts the message. The pipe is file-wide because a
 * handler gets no object pointer, so only one SessionEnd may exist at a time.
 */
#include "app/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include "app/Application.h"
#include "windows/main/MainWindowMessages.h"

namespace {
int pipeEnds[2] = {-1, -1};

// Only an async-signal-safe write: the GUI thread does the rest.
void onSignal(int) {
    const char byte = 1;
    if (pipeEnds[1] >= 0) {
        const ssize_t written = ::write(pipeEnds[1], &byte, 1);
        (void)written;
    }
}

void endSession(Application& app) {
    if (MessageLoop* loop = app.mainLoop(); loop && app.mainWindowHandle())
        loop->postToWindow(app.mainWindowHandle(), MainMessage::EndSession, 1, 0);
}
}  // namespace

SessionEnd::SessionEnd(Application& app) : app_(app) {
    // Non-blocking on both ends: a full pipe cannot hang the handler, and the draining loop below
    // stops once the pipe is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
            char buffer[16];
            while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
            }
            endSession(app_);
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [this](QSessionManager&) { endSession(app_); });
    }
}

SessionEnd::~SessionEnd() {
    // The default actions return before the pipe is closed, so no later signal writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
    delete notifier_;
    for (int& fd : pipeEnds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}
