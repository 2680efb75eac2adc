#include "ui/WindowRegistry.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace WindowRegistry {
namespace {
struct Entry {
    Window* window;
    MessageLoop* loop;
};
std::atomic<WindowHandle> lastHandle{0};
std::recursive_mutex mutex;
std::unordered_map<WindowHandle, Entry>& entries() {
    static auto* map = new std::unordered_map<WindowHandle, Entry>;
    return *map;
}
}  // namespace

WindowHandle allocate() { return ++lastHandle; }

bool bind(WindowHandle handle, Window* window, MessageLoop* loop) {
    if (handle == 0) return false;
    std::lock_guard<std::recursive_mutex> hold(mutex);
    return entries().emplace(handle, Entry{window, loop}).second;
}

void unbind(WindowHandle handle, Window* window) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = entries().find(handle);
    if (it != entries().end() && it->second.window == window) entries().erase(it);
}

bool isBound(WindowHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    return entries().count(handle) != 0;
}

Window* find(WindowHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = entries().find(handle);
    return it == entries().end() ? nullptr : it->second.window;
}

MessageLoop* loopOf(WindowHandle handle) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = entries().find(handle);
    return it == entries().end() ? nullptr : it->second.loop;
}

bool post(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = entries().find(handle);
    if (it == entries().end() || !it->second.loop) return false;
    return it->second.loop->postToWindow(handle, message, wParam, lParam);
}

size_t boundCount() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    return entries().size();
}

}  // namespace WindowRegistry
