#pragma once
// Observers receive integer events from subjects, on the notifying thread.
// Destroying an Observer detaches it from every subject; destroying a Subject
// detaches every observer.

#include <cstdint>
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
    LockedArray observers_;
    LockedArray cookies_;   // cookies stored as pointer-sized integers
};
