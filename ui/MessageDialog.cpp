/*
 * Shows a message and can answer by itself after a countdown. create stores the countdown and the
 * time-out result, run arms the timer around the modal loop, and onTimer advances the bar until it
 * ends that loop.
 */
#include "ui/MessageDialog.h"

#include <QProgressBar>
#include "ui/GuiThread.h"

namespace {
constexpr int kText = 1000, kBar = 1002;
constexpr uintptr_t kCountdownTimer = 1;

void setBar(Dialog& d, int value) {
    gui::invoke([&] {
        if (auto* bar = qobject_cast<QProgressBar*>(d.controlWidget(kBar))) bar->setValue(value);
    });
}
}  // namespace

int32_t MessageDialog::create(MessageLoop* owner, Window* parent, const String& text, int countdownSeconds, int timeoutResult) {
    countdown_ = countdownSeconds;
    timeoutResult_ = timeoutResult;
    int32_t r = createFromResource(owner, parent, 101);
    if (r == 0) setItemText(kText, text);
    return r;
}

bool MessageDialog::onInitDialog() {
    setText("Messaggio");
    setItemText(1, "OK");
    setItemText(2, "Annulla");
    return Dialog::onInitDialog();
}

int32_t MessageDialog::run() {
    const bool counting = countdown_ >= 0;
    if (counting) {
        elapsed_ = 0;
        setBar(*this, 0);
        showItem(kBar, true);
        setTimer(kCountdownTimer, tickMs_);
    }
    int32_t result = runModal();
    if (counting) killTimer(kCountdownTimer);
    return result;
}

void MessageDialog::onTimer(uintptr_t timerId) {
    if (timerId != kCountdownTimer || countdown_ < 0) return;
    // With a countdown of 3 the bar shows 33, 66 and 100, and the fourth tick ends the dialog. A
    // countdown of 0 skips this branch, so the division never sees zero.
    if (elapsed_ < countdown_) {
        ++elapsed_;
        setBar(*this, elapsed_ * 100 / countdown_);
    } else if (elapsed_ == countdown_) {
        endModal(timeoutResult_);
    }
}
