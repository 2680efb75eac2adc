#include "base/Subject.h"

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
    int32_t at;
    {
        LockHolder h(observers_.lock());
        at = observers_.indexOf(observer);
        if (at < 0) return;
        observers_.removeAt(at);
        cookies_.removeAt(at);
    }
    observer->subjects_.remove(this);
}

void Subject::notify(int32_t event, void* data) {
    for (int32_t i = 0; i < observers_.count(); ++i) {
        auto* o = observers_.get<Observer>(i);
        auto cookie = static_cast<int32_t>(reinterpret_cast<intptr_t>(cookies_.at(i)));
        if (o) o->onNotify(cookie, event, data);
    }
}
