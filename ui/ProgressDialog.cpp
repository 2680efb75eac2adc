/*
 * Runs a worker thread behind a modal dialog that shows its progress and lets the user cancel it.
 * run starts the worker and then enters the modal loop; the worker reports from its own thread
 * while onCancel answers the button. Two atomic flags link the sides: inRun_ decides how close
 * ends the dialog, and ended_ turns Cancel into a plain close.
 */
#include "ui/ProgressDialog.h"

#include <QProgressBar>
#include <QWidget>
#include "base/Thread.h"
#include "ui/GuiThread.h"

namespace {
constexpr int kText = 1001, kBar = 1002, kButton = 2;
}

int32_t ProgressDialog::create(MessageLoop* owner, Window* parent, Thread* worker) {
    worker_ = worker;
    cancelState_ = Created;
    return createFromResource(owner, parent, 1001);
}

bool ProgressDialog::onInitDialog() {
    // Qualified, because this class's own setText writes to the kText control instead.
    Window::setText("Operazione in corso");
    return Dialog::onInitDialog();
}

int32_t ProgressDialog::run() {
    if (!worker_) return 1;
    // All three are set before start, since the worker may call complete before runModal is
    // entered: clearing ended_ any later could wipe out a failure already reported.
    cancelState_ = Running;
    ended_ = false;
    inRun_ = true;
    int32_t r = worker_->start();
    if (r != 0) {
        inRun_ = false;
        return r;
    }
    int32_t result = runModal();
    inRun_ = false;
    return result;
}

void ProgressDialog::close() {
    if (inRun_) endModal(0);
    else post(WM_CLOSE, 0, 0);
}

void ProgressDialog::onCancel() {
    // After a failure the worker says so and shows "&Chiudi" just before
    // its thread returns: a press in between closes, there is nothing left
    // to cancel.
    if (!worker_ || ended_) {
        close();
        return;
    }
    if (worker_->isRunning() && !worker_->isStopRequested()) {
        cancelState_ = StopRequested;
        setItemText(kText, "Annullamento in corso...");
        setItemText(kButton, "&Interrompi");
        worker_->requestStop();
    } else if (worker_->isRunning() && cancelState_ != Terminated) {
        // Recorded so that the next press closes the dialog even if the worker still counts as
        // running.
        cancelState_ = Terminated;
        setItemText(kText, "Interruzione in corso...");
        setItemText(kButton, "&Termina");
        worker_->terminate();
    } else {
        close();
    }
}

void ProgressDialog::reset() {
    ended_ = false;
    gui::invoke([&] {
        if (auto* bar = qobject_cast<QProgressBar*>(controlWidget(kBar))) {
            bar->show();
            bar->setValue(0);
        }
        if (QWidget* w = widget()) w->showNormal();
    });
    setItemText(kText, "");
    setItemText(kButton, "&Annulla");
}

void ProgressDialog::setText(const String& text) { setItemText(kText, text); }

void ProgressDialog::setProgress(int percent) {
    gui::invoke([&] {
        if (auto* bar = qobject_cast<QProgressBar*>(controlWidget(kBar))) bar->setValue(percent);
    });
}

void ProgressDialog::complete(bool success) {
    if (success) {
        close();
        return;
    }
    ended_ = true;
    showItem(kBar, false);
    setItemText(kButton, "&Chiudi");
}
