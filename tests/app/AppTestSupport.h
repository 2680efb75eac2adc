#pragma once
// The program in a test: Qt offscreen, a scripted message box that records
// what the program says and answers from a queue, a private data directory
// and program directory, and the Application started on them.

#include <QApplication>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "app/Application.h"
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "tests/support/TempDir.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/GuiThread.h"
#include "windows/main/MainWindow.h"

inline void initializeAppTests() {
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "kesto_app_tests";
        static char* argv[] = {name, nullptr};
        if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
            static char dir[] = "/tmp/kesto-app-runtime-XXXXXX";
            if (mkdtemp(dir)) qputenv("XDG_RUNTIME_DIR", dir);
        }
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        gui::initializeGui();
        return a;
    }();
    (void)app;
}

struct AppBox {
    std::string text;
    std::string caption;
    uint32_t flags;
};

// Records every box; answers from the queue, else with the default answer.
class ScriptedBoxes : public MessageBoxHandler {
public:
    ScriptedBoxes() { setMessageBoxHandler(this); }
    ~ScriptedBoxes() override { setMessageBoxHandler(nullptr); }
    int show(uint64_t, const String& text, const String& caption, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(mutex_);
        shown_.push_back({text.str(), caption.str(), flags});
        if (!answers_.empty()) {
            int a = answers_.front();
            answers_.pop_front();
            return a;
        }
        const uint32_t buttons = flags & 0xF;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
    }
    void answer(int a) {
        std::lock_guard<std::mutex> hold(mutex_);
        answers_.push_back(a);
    }
    std::vector<AppBox> shown() {
        std::lock_guard<std::mutex> hold(mutex_);
        return shown_;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const AppBox& b : shown()) t.push_back(b.text);
        return t;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(mutex_);
        shown_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<AppBox> shown_;
    std::deque<int> answers_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A data directory and a program directory of their own.
struct AppDirs {
    TempDir data;
    TempDir program;
    String dataDir() const { return String(data.path() + "/"); }
    String programDir() const { return String(program.path() + "/"); }
    std::string cfg() const { return data.file("Kesto.cfg"); }
    // Writes Kesto.cfg from a configuration filled by the caller.
    template <typename Fill>
    void writeConfiguration(Fill fill) const {
        Configuration c;
        fill(c);
        c.writeConfiguration(String(cfg()));
    }
};

// The Application started on the directories; shut down at the end.
class RunningApp {
public:
    explicit RunningApp(const AppDirs& dirs) {
        initializeAppTests();
        app = std::make_unique<Application>(dirs.programDir(), dirs.dataDir());
        started = app->startUp();
    }
    ~RunningApp() {
        if (app && app->mainWindow()) app->mainWindow()->exitProgram(false);
        if (app) app->shutDown();
        // The WM_QUIT posted by Exit is not for the next test's loop.
        app.reset();
    }
    MainWindow& main() { return *app->mainWindow(); }
    Configuration& config() { return app->configuration(); }
    // Handles what is waiting on the main loop (posted commands, agents' notices).
    void settle() {
        spinUntil([this] { return app->pendingCount() == 0; }, 2000);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<Application> app;
    bool started = false;
};
