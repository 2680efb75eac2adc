#pragma once
// Observers receive integer events from subjects, on the notifying thread.
// Destroying an Observer detaches it from every subject; destroying a Subject
// detaches every observer.
//
// Threads: attach, detach and notify may be called from any thread. notify
// calls the observers attached when it starts, skipping any that were
// detached meanwhile. When detach returns, no notify is inside that
// observer's onNotify and none will enter it, so the observer may be
// destroyed: detach waits for a notify running on another thread to leave
// it. An observer may detach itself (or another) inside its own onNotify;
// that detach does not wait for the notify it is called from. A class
// derived from Observer that other threads notify detaches in its own
// destructor (by the time ~Observer runs, its members are gone), and its
// onNotify must not wait for a thread that may be detaching it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include "base/LockedArray.h"

class Subject;

class Observer {
public:
    virtual ~Observer();
    virtual void onNotify(int32_t cookie, int32_t event, void* data) { (void)cookie; (void)event; (void)data; }
    LockedArray& subjects() { return subjects_; }
private:
    friend class Subject;
    LockedArray subjects_;
};

class Subject {
public:
    virtual ~Subject();
    void attach(Observer* observer, int32_t cookie);
    void detach(Observer* observer);
    void notify(int32_t event, void* data);
    int32_t count() const { return observers_.count(); }
private:
    // An onNotify in progress: which observer, on which thread.
    struct Call {
        Observer* observer;
        std::thread::id thread;
    };
    // Notes a call into observer's onNotify on this thread; false (no call)
    // when it is no longer attached.
    bool enter(Observer* observer);
    void leave(Observer* observer);

    LockedArray observers_;
    LockedArray cookies_;   // cookies stored as pointer-sized integers
    // Taken before the observers' lock when both are held.
    std::mutex callsLock_;
    std::condition_variable callEnded_;
    std::vector<Call> calls_;
};
