#pragma once
// The main thread's message loop, driven by Qt's event loop: posting to it
// wakes Qt, which then handles every waiting message in order; WM_QUIT ends
// the innermost run (`exec`, or a nested run of a modal dialog or message
// box on the main thread) with its code. The Application derives from it.

#include <vector>
#include "base/MessageLoop.h"

class QEventLoop;
class QObject;

class GuiLoop : public MessageLoop {
public:
    GuiLoop();    // on the GUI thread, after the QApplication exists
    ~GuiLoop() override;

    // Runs until WM_QUIT; returns its wParam.
    int32_t exec();
    // A nested run on the GUI thread (modal dialogs); ends at the next WM_QUIT.
    int32_t runNested();
    int nestingDepth() const { return static_cast<int>(runs_.size()); }

    // Handles the waiting messages now (what the Qt wake-up does).
    void handlePending();

protected:
    void wake() override;

private:
    struct Run {
        QEventLoop* loop;
        bool quit;
        int32_t code;
    };
    int32_t run(QEventLoop& loop);

    QObject* waker_;
    std::vector<Run*> runs_;
    bool quitWaiting_ = false;   // a WM_QUIT came while no run was active
    int32_t quitCode_ = 0;
};

namespace gui {
// The GUI thread's loop (set by the first GuiLoop constructed).
GuiLoop* mainLoop();

// The loop of the calling thread for windows it creates without an owner:
// the main loop on the GUI thread, the loop registered with
// `setThreadLoop`, or else a private loop made for the thread on first use
// (a thread without a window, such as a listener showing a modal dialog).
// A private loop lives as long as its thread: destroy the windows made on
// it before the thread ends.
MessageLoop* threadLoop();
void setThreadLoop(MessageLoop* loop);
// Registers the loop for the calling thread unless one is registered already.
void adoptThreadLoop(MessageLoop* loop);

// Runs `loop` on the calling thread until a WM_QUIT (the GUI loop nests).
int32_t runUntilQuit(MessageLoop* loop);
}  // namespace gui
