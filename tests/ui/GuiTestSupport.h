#pragma once
// Shared pieces of the user-interface tests: the application on the main
// thread (offscreen), a window thread that runs a body, and waiting on the
// main thread while Qt keeps running.

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include "base/WindowThread.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"

inline GuiLoop& guiTestLoop() {
    static int argc = 1;
    static char name[] = "kesto_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // A private runtime directory, as the desktop would give one.
        if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
            static char dir[] = "/tmp/kesto-ui-runtime-XXXXXX";
            if (mkdtemp(dir)) qputenv("XDG_RUNTIME_DIR", dir);
        }
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        gui::initializeGui();
        return a;
    }();
    (void)app;
    static GuiLoop* loop = new GuiLoop;
    return *loop;
}

// Runs Qt's events on the main thread until the condition holds.
inline bool spinUntil(const std::function<bool()>& condition, int limitMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gui::serveHandOvers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// A window thread whose run is a body given by the test.
class BodyThread : public WindowThread {
public:
    explicit BodyThread(std::function<void(BodyThread&)> body) : body_(std::move(body)) {}
    ~BodyThread() override {
        // Joining here would block the GUI thread without serving it.
        gui::waitUntil([this] { return !threadAlive(); }, -1);
    }
protected:
    void run() override { body_(*this); }
private:
    std::function<void(BodyThread&)> body_;
};

#include <QWidget>

// The visible top-level window with this title, or nullptr.
inline QWidget* visibleWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

inline QWidget* waitForWindow(const QString& title, int limitMs = 5000) {
    QWidget* found = nullptr;
    spinUntil([&] { return (found = visibleWindow(title)) != nullptr; }, limitMs);
    return found;
}

// Runs a body on a window thread of its own and tells when it has finished.
class Background {
public:
    explicit Background(std::function<void()> body)
        : thread_([this, body = std::move(body)](BodyThread&) {
              body();
              done_ = true;
          }) {
        thread_.start();
    }
    bool waitDone(int limitMs = 5000) { return spinUntil([this] { return done_.load(); }, limitMs); }
    ~Background() { waitDone(10000); }
private:
    std::atomic<bool> done_{false};
    BodyThread thread_;
};
