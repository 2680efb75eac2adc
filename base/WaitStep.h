#pragma once
// One step of a polled wait (stopAndWait sleeps in steps of 10 ms). The user
// interface replaces the step on its GUI thread with one that keeps serving
// widget hand-overs from other threads while it waits, so that a window
// thread handing an operation over is never deadlocked against it.

using WaitStepHandler = void (*)(int milliseconds);

void waitStep(int milliseconds);
// Installs a handler (nullptr restores the plain sleep). The handler decides
// itself whether the calling thread needs special treatment.
void setWaitStepHandler(WaitStepHandler handler);
