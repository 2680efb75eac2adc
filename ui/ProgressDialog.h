#pragma once
// Dialog 1001: a long operation running in a worker thread. The worker calls
// reset, setText, setProgress and complete from its own thread. Cancel
// escalates: the first press asks the worker to stop, a second one while it
// still runs terminates it, the next one closes the dialog.
#include <atomic>
#include "ui/Dialog.h"

class Thread;

class ProgressDialog : public Dialog {
public:
    enum CancelState { Created = 0, Running = 1, StopRequested = 2, Terminated = 3 };

    int32_t create(MessageLoop* owner, Window* parent, Thread* worker);
    bool onInitDialog() override;
    // Starts the worker and runs the dialog: the worker's start error (the
    // dialog not shown), or the run's result (0 when the worker or a Cancel
    // after the worker ended closed it).
    int32_t run();
    void onCancel() override;
    int cancelState() const { return cancelState_; }

    // Called by the worker, from its thread.
    void reset();
    void setText(const String& text);
    void setProgress(int percent);
    void complete(bool success);

private:
    void close();
    Thread* worker_ = nullptr;
    std::atomic<int> cancelState_{Created};
    std::atomic<bool> inRun_{false};
    std::atomic<bool> ended_{false};   // complete(false): the operation is over
};
