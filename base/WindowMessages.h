/*
 * Defines message numbers and the record that carries one to a window with two parameters. The
 * values equal the Windows messages of the same names, gaps included, so they are not to be
 * renumbered.
 */
#pragma once
// Message numbers used across threads and windows.
#include <cstdint>

constexpr uint32_t WM_NULL = 0;
constexpr uint32_t WM_CREATE = 1;
constexpr uint32_t WM_DESTROY = 2;
constexpr uint32_t WM_MOVE = 3;
constexpr uint32_t WM_SIZE = 5;
constexpr uint32_t WM_ACTIVATE = 6;
constexpr uint32_t WM_SETFOCUS = 7;
constexpr uint32_t WM_KILLFOCUS = 8;
constexpr uint32_t WM_ENABLE = 10;
constexpr uint32_t WM_SETTEXT = 12;
constexpr uint32_t WM_GETTEXT = 13;
constexpr uint32_t WM_PAINT = 15;
constexpr uint32_t WM_CLOSE = 16;
// WindowThread::requestStop posts this to end the pump that its default run sits in.
constexpr uint32_t WM_QUIT = 18;
constexpr uint32_t WM_SHOWWINDOW = 24;
constexpr uint32_t WM_SETFONT = 48;
constexpr uint32_t WM_NOTIFY = 78;
constexpr uint32_t WM_CONTEXTMENU = 123;
constexpr uint32_t WM_KEYDOWN = 256;
constexpr uint32_t WM_KEYUP = 257;
constexpr uint32_t WM_CHAR = 258;
constexpr uint32_t WM_INITDIALOG = 272;
constexpr uint32_t WM_COMMAND = 273;
constexpr uint32_t WM_SYSCOMMAND = 274;
constexpr uint32_t WM_TIMER = 275;
constexpr uint32_t WM_INITMENUPOPUP = 279;
constexpr uint32_t WM_MOUSEMOVE = 512;
constexpr uint32_t WM_LBUTTONDOWN = 513;
constexpr uint32_t WM_LBUTTONUP = 514;
constexpr uint32_t WM_LBUTTONDBLCLK = 515;
constexpr uint32_t WM_RBUTTONDOWN = 516;
constexpr uint32_t WM_RBUTTONUP = 517;
constexpr uint32_t WM_RBUTTONDBLCLK = 518;
// By Windows convention a program's own messages start here, as in WM_USER + 1 = 1025.
constexpr uint32_t WM_USER = 1024;

// A window handle: an id in the window registry, never reused. 0 = none.
using WindowHandle = uint64_t;

// Both parameters are pointer-sized, so either can hold an address; the record does not own what
// it points to.
struct ThreadMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    WindowHandle window = 0;
};
