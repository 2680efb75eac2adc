#include "base/Thread.h"

#include <cerrno>
#include <memory>
#include <pthread.h>
#include <system_error>

namespace {
std::atomic<uint64_t> nextThreadId{1};
thread_local uint64_t currentId = 0;
}

uint64_t Thread::currentThreadId() {
    if (currentId == 0) currentId = nextThreadId.fetch_add(1);
    return currentId;
}

Thread::~Thread() {
    if (thread_.joinable()) {
        // A thread object deleted by its own start routine cannot join itself.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void Thread::startRoutine(Thread* self) {
    self->threadId_ = currentThreadId();
    self->deleteWhenDone_ = false;
    self->run();
    bool deleteIt = self->deleteWhenDone_;
    self->alive_ = false;
    if (deleteIt) delete self;
}

int32_t Thread::start() {
    if (thread_.joinable()) {
        if (alive_.load()) return EBUSY;
        thread_.join();
    }
    Runnable::start();
    terminated_ = false;
    alive_ = true;
    // A run that sets deleteWhenDone may delete the object: the new thread
    // waits until the handle is stored in it. The gate lives apart from the
    // object, since the object may be gone as soon as the gate opens.
    auto handleStored = std::make_shared<std::atomic<bool>>(false);
    try {
        thread_ = std::thread([this, handleStored] {
            handleStored->wait(false);
            startRoutine(this);
        });
    } catch (const std::system_error& e) {
        alive_ = false;
        Runnable::abort();
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    handleStored->store(true);
    handleStored->notify_all();
    return 0;
}

int32_t Thread::terminate() {
    if (!alive_.load()) {
        Runnable::abort();
        return 0;
    }
    terminated_ = true;
    Runnable::abort();
    // The stop request comes first, so that whatever the hook wakes sees it.
    stopRequested_ = true;
    onTerminate();
    return 0;
}

bool Thread::isRunning() {
    if (alive_.load() && !terminated_.load()) {
        if (!running_.load()) Runnable::start();
        return true;
    }
    if (running_.load()) finish(0);
    return false;
}

void Thread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}
