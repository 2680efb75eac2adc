#include "base/Subject.h"

#include <algorithm>

namespace {
int32_t cookieOf(void* stored) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(stored)); }
}  // namespace

Observer::~Observer() {
    while (subjects_.count() > 0) {
        auto* s = subjects_.get<Subject>(subjects_.count() - 1);
        if (s)
            s->detach(this);
        else
            subjects_.removeAt(subjects_.count() - 1);
    }
}

Subject::~Subject() {
    while (observers_.count() > 0) detach(observers_.get<Observer>(observers_.count() - 1));
}

void Subject::attach(Observer* observer, int32_t cookie) {
    {
        LockHolder h(observers_.lock());
        observers_.append(observer);
        cookies_.append(reinterpret_cast<void*>(static_cast<intptr_t>(cookie)));
    }
    observer->subjects_.append(this);
}

void Subject::detach(Observer* observer) {
    {
        LockHolder h(observers_.lock());
        int32_t at = observers_.indexOf(observer);
        if (at < 0) return;
        observers_.removeAt(at);
        cookies_.removeAt(at);
    }
    // No notify enters it from here on (enter looks under the lock); one
    // already inside on another thread is waited for. The calling thread's
    // own call (a detach inside onNotify) is not: it would wait for itself.
    {
        std::unique_lock<std::mutex> hold(callsLock_);
        const std::thread::id self = std::this_thread::get_id();
        callEnded_.wait(hold, [&] {
            return std::none_of(calls_.begin(), calls_.end(),
                                [&](const Call& c) { return c.observer == observer && c.thread != self; });
        });
    }
    observer->subjects_.remove(this);
}

bool Subject::enter(Observer* observer) {
    std::lock_guard<std::mutex> calls(callsLock_);
    LockHolder h(observers_.lock());
    if (observers_.indexOf(observer) < 0) return false;
    calls_.push_back({observer, std::this_thread::get_id()});
    return true;
}

void Subject::leave(Observer* observer) {
    {
        std::lock_guard<std::mutex> calls(callsLock_);
        const std::thread::id self = std::this_thread::get_id();
        auto it = std::find_if(calls_.begin(), calls_.end(),
                               [&](const Call& c) { return c.observer == observer && c.thread == self; });
        if (it != calls_.end()) calls_.erase(it);
    }
    callEnded_.notify_all();
}

void Subject::notify(int32_t event, void* data) {
    // The observers of this moment: attaching or detaching inside a call
    // changes the array, not this walk.
    std::vector<std::pair<Observer*, int32_t>> attached;
    {
        LockHolder h(observers_.lock());
        attached.reserve(static_cast<size_t>(observers_.count()));
        for (int32_t i = 0; i < observers_.count(); ++i)
            if (auto* o = observers_.get<Observer>(i)) attached.emplace_back(o, cookieOf(cookies_.at(i)));
    }
    for (auto [o, cookie] : attached) {
        if (!enter(o)) continue;
        o->onNotify(cookie, event, data);
        leave(o);
    }
}
