#pragma once
// The GUI thread and the hand-over of widget operations to it.
//
// Qt allows widgets only on the GUI thread (the main thread). A window object
// lives on its own window thread; whenever it touches its widget, the
// operation runs here: directly when the caller already is the GUI thread,
// otherwise handed over and waited for ("invoke and wait"). Put several
// operations into one `invoke` to pay for one hand-over only: an operation
// that runs on the GUI thread calls the others directly.
//
// Rules that keep this free of deadlocks:
// - an operation never waits for another thread and never runs a nested
//   event loop;
// - the GUI thread never waits with a plain wait (join, future, condition
//   variable, sleep): it waits with `waitUntil` or through the wait step of
//   base/WaitStep.h, both of which keep serving hand-overs;
// - after `shutdownGui` (called after the main loop) hand-overs fail at once.

#include <functional>

namespace gui {

// Called once on the main thread after the QApplication exists. Installs the
// serving wait step (setWaitStepHandler).
void initializeGui();
// Fails pending and later hand-overs and restores the plain wait step.
void shutdownGui();
bool isGuiRunning();
bool isGuiThread();

// Runs the operation on the GUI thread and returns when it has run. False
// (and the operation not run) when the layer is not running.
bool invoke(const std::function<void()>& operation);
// Runs waiting hand-overs (GUI thread only); the number run.
int serveHandOvers();

// Waits until the condition holds or the limit (ms, -1 none) passes; on the
// GUI thread hand-overs keep being served meanwhile. True when it held.
bool waitUntil(const std::function<bool()>& condition, int limitMs);

// The wait step installed on initialisation.
void guiWaitStep(int milliseconds);

}  // namespace gui
