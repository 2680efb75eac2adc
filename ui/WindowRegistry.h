#pragma once
// Window handles: ids that are never reused, and the registry that binds a
// handle to its window object and the loop of the thread that owns it.
// Widgets on the GUI thread only ever keep handles, and reach their window
// through `post`, so input for a window that is gone is dropped safely.

#include <cstdint>
#include <functional>
#include "base/MessageLoop.h"

class Window;

namespace WindowRegistry {

WindowHandle allocate();
// False when the handle is already bound (the first binding stays).
bool bind(WindowHandle handle, Window* window, MessageLoop* loop);
void unbind(WindowHandle handle, Window* window);
bool isBound(WindowHandle handle);
// The window object; use it only on the owning thread.
Window* find(WindowHandle handle);
// Calls `use` with the window while it is bound, from any thread: the window
// cannot be unbound (and so not freed) until `use` returns, so `use` must be
// short and must not wait for the window's own thread. False when not bound.
bool withWindow(WindowHandle handle, const std::function<void(Window&)>& use);
MessageLoop* loopOf(WindowHandle handle);
// Posts to the owning loop of a bound handle; false (dropped) otherwise.
bool post(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam);
size_t boundCount();

}  // namespace WindowRegistry
