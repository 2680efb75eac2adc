/*
 * Keeps one process-wide map from handle to window and loop, guarded by a reader-writer lock. A
 * handle is drawn from a counter, then bound, and lookups and posts resolve it under the shared
 * lock. The functions that return a pointer release the lock on return; only withWindow and post
 * hold it while the entry is in use.
 */
#include "ui/WindowRegistry.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace WindowRegistry {
namespace {
struct Entry {
    Window* window;
    MessageLoop* loop;
};
std::atomic<WindowHandle> lastHandle{0};
// Posting (the frequent case, from any thread) shares the lock; binding and
// unbinding take it alone, so a loop is not unbound while a post reaches it.
std::shared_mutex mutex;
std::unordered_map<WindowHandle, Entry>& entries() {
    // Never deleted, so calls made during static destruction still find a live map.
    static auto* map = new std::unordered_map<WindowHandle, Entry>;
    return *map;
}
}  // namespace

// Atomic, so it needs no lock; the first handle is 1, which leaves 0 to be refused by bind.
WindowHandle allocate() { return ++lastHandle; }

bool bind(WindowHandle handle, Window* window, MessageLoop* loop) {
    if (handle == 0) return false;
    std::unique_lock<std::shared_mutex> hold(mutex);
    return entries().emplace(handle, Entry{window, loop}).second;
}

void unbind(WindowHandle handle, Window* window) {
    std::unique_lock<std::shared_mutex> hold(mutex);
    auto it = entries().find(handle);
    // The window must match too: an object whose bind failed on a taken handle cannot remove the
    // holder's entry.
    if (it != entries().end() && it->second.window == window) entries().erase(it);
}

bool isBound(WindowHandle handle) {
    std::shared_lock<std::shared_mutex> hold(mutex);
    return entries().count(handle) != 0;
}

Window* find(WindowHandle handle) {
    std::shared_lock<std::shared_mutex> hold(mutex);
    auto it = entries().find(handle);
    return it == entries().end() ? nullptr : it->second.window;
}

bool withWindow(WindowHandle handle, const std::function<void(Window&)>& use) {
    std::shared_lock<std::shared_mutex> hold(mutex);
    auto it = entries().find(handle);
    if (it == entries().end() || !it->second.window) return false;
    // Runs under the shared lock, so calling bind or unbind from it would deadlock.
    use(*it->second.window);
    return true;
}

MessageLoop* loopOf(WindowHandle handle) {
    std::shared_lock<std::shared_mutex> hold(mutex);
    auto it = entries().find(handle);
    return it == entries().end() ? nullptr : it->second.loop;
}

bool post(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::shared_lock<std::shared_mutex> hold(mutex);
    auto it = entries().find(handle);
    if (it == entries().end() || !it->second.loop) return false;
    return it->second.loop->postToWindow(handle, message, wParam, lParam);
}

size_t boundCount() {
    std::shared_lock<std::shared_mutex> hold(mutex);
    return entries().size();
}

}  // namespace WindowRegistry
