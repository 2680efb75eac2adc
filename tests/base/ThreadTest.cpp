/*
 * Runs real threads through start, cooperative stop, forced termination and destruction, first
 * alone, then in a group, then with a message queue. The test threads signal through atomics, and
 * bounded waits and time limits show whether a call waited or returned early. A thread that
 * ignores stops has to be released before it is joined, or the join would not end.
 */
#include "base/Thread.h"
#include "base/ThreadGroup.h"
#include "base/WindowThread.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
// Runs until asked to stop (or until released, when it ignores stops).
class Worker : public Thread {
public:
    explicit Worker(bool cooperative) : cooperative_(cooperative) {}
    std::atomic<bool> release{false};
    std::atomic<int> terminateHooks{0};
    std::atomic<int> stopRequests{0};
    // Counts the request, then hands it to the base, which has to record it for isStopRequested to
    // end the loop in run.
    int32_t requestStop() override { ++stopRequests; return Thread::requestStop(); }
protected:
    void run() override {
        while (!release && !(cooperative_ && isStopRequested())) std::this_thread::sleep_for(milliseconds(2));
    }
    void onTerminate() override { ++terminateHooks; }
private:
    bool cooperative_;
};

class OneShot : public Thread {
public:
    std::atomic<bool>* deleted = nullptr;
    bool selfDelete = false;
    // The flag lives outside the object, so a test can learn of the deletion without touching
    // freed memory.
    ~OneShot() override { if (deleted) *deleted = true; }
protected:
    void run() override { setDeleteWhenDone(selfDelete); }
};

template <class F> long long elapsedMs(F f) {
    auto t0 = steady_clock::now();
    f();
    return duration_cast<milliseconds>(steady_clock::now() - t0).count();
}

// Gives up after 500 rounds of 5 ms, about 2.5 seconds, and reports nothing: the caller checks the
// condition itself afterwards.
void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(milliseconds(5));
}
}  // namespace

TEST(Thread, RunningFollowsTheThread) {
    OneShot t;
    ASSERT_EQ(t.start(), 0);
    // threadAlive sees the end of the thread without updating the running flag, which is what the
    // next checks rely on.
    waitUntil([&] { return !t.threadAlive(); });
    EXPECT_TRUE(t.runningFlag());     // nobody has asked yet
    EXPECT_FALSE(t.isRunning());      // noticed at the next question
    EXPECT_FALSE(t.runningFlag());
    EXPECT_EQ(t.exitCode(), 0);
}

TEST(Thread, StopAndWaitOnAnIdleActivityReturnsAtOnce) {
    Worker w(true);
    EXPECT_LT(elapsedMs([&] { EXPECT_EQ(w.stopAndWait(500), 0); }), 50);
    // Nothing was started, so no stop request is even sent.
    EXPECT_EQ(w.stopRequests, 0);
    EXPECT_EQ(w.stop(500), 0);
}

TEST(Thread, StopOfACooperativeThread) {
    Worker w(true);
    ASSERT_EQ(w.start(), 0);
    auto ms = elapsedMs([&] { EXPECT_EQ(w.stop(500), 0); });
    // Well under the 500 ms limit: the worker left its loop by itself, and so the terminate hook
    // is not called.
    EXPECT_LT(ms, 400);
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(w.exitCode(), 0);
    EXPECT_EQ(w.terminateHooks, 0);
}

TEST(Thread, StopOfAThreadThatIgnoresStopsTerminatesIt) {
    Worker w(false);
    ASSERT_EQ(w.start(), 0);
    auto ms = elapsedMs([&] { EXPECT_EQ(w.stop(500), 0); });
    // The worker ignores the request, so stop uses up its whole 500 ms before it terminates; 480
    // leaves room for timer inaccuracy.
    EXPECT_GE(ms, 480);
    EXPECT_LT(ms, 1500);
    EXPECT_FALSE(w.isRunning());      // ended, although its thread still unwinds
    EXPECT_EQ(w.exitCode(), -1);
    EXPECT_EQ(w.terminateHooks, 1);
    EXPECT_TRUE(w.isStopRequested());
    // Without the release, run would loop on and the join below would never return. The exit code
    // stays -1 although run then ends normally.
    w.release = true;                 // let it end before it is destroyed
    w.join();
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(w.exitCode(), -1);
}

TEST(Thread, DeleteWhenDoneSetByRun) {
    std::atomic<bool> deleted{false};
    // The object deletes itself after run, so the test must not use the pointer once the thread
    // has started.
    auto* t = new OneShot;
    t->deleted = &deleted;
    t->selfDelete = true;
    ASSERT_EQ(t->start(), 0);
    waitUntil([&] { return deleted.load(); });
    EXPECT_TRUE(deleted);
}

namespace {
// Kept outside the object because run still reads them while the destructor is waiting.
std::atomic<bool> lingerEntered{false}, lingerRelease{false};
class Lingering : public Thread {
protected:
    void run() override {
        lingerEntered = true;
        while (!lingerRelease) std::this_thread::sleep_for(milliseconds(1));
    }
};
}  // namespace

TEST(Thread, DestroyingARunningThreadWaitsForIt) {
    auto* t = new Lingering;
    ASSERT_EQ(t->start(), 0);
    // Makes sure that run has been entered, so the delete really meets a running thread.
    waitUntil([] { return lingerEntered.load(); });
    std::thread releaser([] { std::this_thread::sleep_for(milliseconds(50)); lingerRelease = true; });
    EXPECT_GE(elapsedMs([&] { delete t; }), 40);   // the object is not freed under its thread
    releaser.join();
}

TEST(Thread, GroupDrivesItsMembers) {
    Worker a(true), b(false);
    ThreadGroup g;
    g.add(&a);
    g.add(&b);
    EXPECT_FALSE(g.isRunning());
    ASSERT_EQ(g.start(), 0);
    EXPECT_TRUE(g.isRunning());
    // Unlike stop, this only asks and waits: the cooperative member ends, the other is still
    // running after the 100 ms.
    g.stopAndWait(100);
    EXPECT_TRUE(g.isAnyStopRequested());
    EXPECT_FALSE(a.isRunning());
    EXPECT_TRUE(b.isRunning());
    // Ends the member that ignored the request, with the exit code -1 of a terminated thread.
    g.abort();
    EXPECT_FALSE(g.isRunning());
    EXPECT_EQ(b.exitCode(), -1);
    b.release = true;
    b.join();                         // its run reads b's members
}

namespace {
class Pumping : public WindowThread {
public:
    std::vector<uint32_t> seen;
    // A value the pump is not expected to return, so a 0 later shows that pump came back with the
    // quit code.
    int32_t quitCode = -99;
protected:
    void run() override { quitCode = pump(); }
    int32_t onThreadMessage(uint32_t message, uintptr_t, intptr_t) override {
        seen.push_back(message);
        return 0;
    }
};
}  // namespace

TEST(WindowThread, StopPostsQuitEvenBeforeThePumpRuns) {
    Pumping p;
    p.post(WM_USER + 1, 0, 0);
    p.post(WM_USER + 2, 0, 0);
    // The quit stands behind the two messages in the queue, so both are handled before the pump
    // ends.
    p.requestStop();            // queued before the thread exists
    ASSERT_EQ(p.start(), 0);
    auto ms = elapsedMs([&] { EXPECT_EQ(p.stop(500), 0); });
    EXPECT_LT(ms, 400);
    // The pump's thread fills seen without a lock, so the vector is read only after the join.
    p.join();
    EXPECT_EQ(p.seen, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(p.quitCode, 0);
}

namespace {
// A window thread still busy in a handler after its stop timed out.
std::atomic<bool> busyEntered{false}, busyRelease{false};
class BusyWindow : public WindowThread {
protected:
    int32_t onThreadMessage(uint32_t, uintptr_t, intptr_t) override {
        busyEntered = true;
        while (!busyRelease) std::this_thread::sleep_for(milliseconds(1));
        return 0;                   // back to the pump: its queue must still be there
    }
};
}  // namespace

TEST(WindowThread, DestroyingItWhileItsThreadRunsKeepsTheQueueAlive) {
    auto* w = new BusyWindow;
    ASSERT_EQ(w->start(), 0);
    w->post(WM_USER, 0, 0);
    // The handler must be inside its loop before the stop, or the thread could end in time and the
    // test would miss its case.
    waitUntil([] { return busyEntered.load(); });
    EXPECT_EQ(w->stop(50), 0);         // times out: terminated, its thread still busy
    std::thread releaser([] { std::this_thread::sleep_for(milliseconds(50)); busyRelease = true; });
    delete w;                          // waits for the pump to meet the WM_QUIT
    releaser.join();
}
