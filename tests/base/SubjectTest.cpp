#include "base/Subject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {
struct Listener : Observer {
    std::vector<std::tuple<int, int, void*>>* log;
    explicit Listener(std::vector<std::tuple<int, int, void*>>* l) : log(l) {}
    void onNotify(int32_t cookie, int32_t event, void* data) override { log->emplace_back(cookie, event, data); }
};

// Polls `done` until it holds or `limit` passes; its last answer.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::yield();
    }
    return true;
}
}  // namespace

TEST(Subject, NotifiesInAttachmentOrderAndDetachesOnDestruction) {
    std::vector<std::tuple<int, int, void*>> log;
    Subject s;
    Listener a(&log);
    int data;
    {
        Listener b(&log);
        s.attach(&a, 1);
        s.attach(&b, 2);
        EXPECT_EQ(s.count(), 2);
        s.notify(1, &data);
        EXPECT_EQ(b.subjects().count(), 1);
    }
    EXPECT_EQ(s.count(), 1);   // b detached itself
    s.notify(2, nullptr);
    s.detach(&a);
    s.detach(&a);              // not attached: nothing happens
    s.notify(3, nullptr);
    std::vector<std::tuple<int, int, void*>> expected = {{1, 1, &data}, {2, 1, &data}, {1, 2, nullptr}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(a.subjects().count(), 0);

    auto* gone = new Subject;
    gone->attach(&a, 5);
    delete gone;
    EXPECT_EQ(a.subjects().count(), 0);
}

// Detaching inside a notify, on the notifying thread: an observer that
// detaches itself neither blocks nor makes the next one be passed over, and
// one detached by an earlier observer (it may be gone) is not called.
TEST(Subject, DetachingInsideANotifyCallsExactlyTheObserversStillAttached) {
    Subject s;
    std::string calls;
    struct Step : Observer {
        std::string* calls;
        char name;
        std::function<void()> then;
        Step(std::string* c, char n) : calls(c), name(n) {}
        void onNotify(int32_t, int32_t, void*) override {
            *calls += name;
            if (then) then();
        }
    };
    Step a(&calls, 'a'), b(&calls, 'b'), c(&calls, 'c'), d(&calls, 'd');
    a.then = [&] { s.detach(&a); };
    b.then = [&] { s.detach(&c); };
    for (Step* o : {&a, &b, &c, &d}) s.attach(o, 0);
    s.notify(1, nullptr);
    EXPECT_EQ(calls, "abd");
    s.notify(1, nullptr);
    EXPECT_EQ(calls, "abdbd");
    EXPECT_EQ(s.count(), 2);
}

// A window thread detaches (and then deletes) its observer while another
// thread is inside that observer's onNotify: detach returns only once the
// call has left it.
TEST(Subject, DetachOnAnotherThreadWaitsForTheCallInsideTheObserver) {
    Subject s;
    struct Slow : Observer {
        std::atomic<bool> entered{false}, detaching{false}, detached{false}, usedAfterDetach{false};
        void onNotify(int32_t, int32_t, void*) override {
            entered = true;
            within(std::chrono::seconds(5), [&] { return detaching.load(); });
            // A detach that does not wait for this call returns meanwhile.
            if (within(std::chrono::milliseconds(200), [&] { return detached.load(); })) usedAfterDetach = true;
        }
    } slow;
    s.attach(&slow, 1);
    std::thread notifier([&] { s.notify(1, nullptr); });
    ASSERT_TRUE(within(std::chrono::seconds(5), [&] { return slow.entered.load(); }));
    slow.detaching = true;
    s.detach(&slow);
    slow.detached = true;
    notifier.join();
    EXPECT_FALSE(slow.usedAfterDetach.load());
    EXPECT_EQ(s.count(), 0);
}

// The same race at full speed, with the observers deleted after their
// detach (a use after free shows under the address sanitizer).
TEST(Subject, ObserversComingAndGoingWhileAnotherThreadNotifies) {
    Subject s;
    struct Counter : Observer {
        std::vector<int> seen = std::vector<int>(4, 0);
        void onNotify(int32_t cookie, int32_t, void*) override { ++seen[static_cast<size_t>(cookie)]; }
    };
    Counter steady;
    s.attach(&steady, 0);
    std::atomic<bool> done{false};
    std::thread notifier([&] {
        while (!done.load()) s.notify(1, nullptr);
    });
    for (int i = 0; i < 20000; ++i) {
        auto passing = std::make_unique<Counter>();
        s.attach(passing.get(), 1 + i % 3);
        s.detach(passing.get());
        passing.reset();
    }
    done = true;
    notifier.join();
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(steady.seen[1] + steady.seen[2] + steady.seen[3], 0);
}
