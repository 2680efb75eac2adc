#pragma once
// Notification codes and command codes that widgets post to their windows.
#include <cstdint>
#include "base/WindowMessages.h"

// WM_NOTIFY codes.
constexpr int32_t NM_CLICK = -2;
constexpr int32_t NM_DBLCLK = -3;
constexpr int32_t NM_RETURN = -4;
constexpr int32_t NM_RCLICK = -5;
constexpr int32_t LVN_ITEMCHANGED = -101;
constexpr int32_t LVN_COLUMNCLICK = -108;
constexpr int32_t LVN_KEYDOWN = -155;
constexpr int32_t TTN_NEEDTEXT = -520;

// WM_COMMAND notification codes (high word of wParam).
constexpr int BN_CLICKED = 0;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_EDITCHANGE = 5;
constexpr int EN_CHANGE = 0x0300;

// Window messages the layer sends beyond base/WindowMessages.h.
constexpr uint32_t WM_QUERYENDSESSION = 17;
constexpr uint32_t WM_ENDSESSION = 22;   // wParam 1: the session ends

// WM_SIZE kinds (wParam).
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;

// Mouse-message key state (wParam of WM_RBUTTONDOWN / WM_RBUTTONUP).
constexpr uintptr_t MK_RBUTTON = 0x0002;

// The notification-area icon's callback message and icon id.
constexpr uint32_t WM_TRAYICON = 9947;
constexpr uint32_t TRAY_ICON_ID = 1968;

// The record of a WM_NOTIFY: which control sent it, the code, and for list
// notifications the row (item), the column (subItem) or the key (item of
// LVN_KEYDOWN, a virtual-key code).
struct NotifyRecord {
    WindowHandle from = 0;
    int32_t idFrom = 0;
    int32_t code = 0;
    int32_t item = -1;
    int32_t subItem = 0;
};

inline uintptr_t makeCommandParam(int id, int code) {
    return (static_cast<uintptr_t>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
}
inline int commandId(uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
inline int commandCode(uintptr_t wParam) { return static_cast<int>((wParam >> 16) & 0xFFFF); }

// A posted WM_NOTIFY carries its record in its two parameters:
// wParam = control id | code << 32, lParam = item | subItem << 32.
inline uintptr_t packNotifyW(int32_t id, int32_t code) {
    return (static_cast<uintptr_t>(static_cast<uint32_t>(code)) << 32) | static_cast<uint32_t>(id);
}
inline intptr_t packNotifyL(int32_t item, int32_t subItem) {
    return static_cast<intptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(subItem)) << 32) | static_cast<uint32_t>(item));
}
inline int32_t notifyId(uintptr_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w & 0xFFFFFFFFu)); }
inline int32_t notifyCode(uintptr_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w >> 32)); }
inline int32_t notifyItem(intptr_t l) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(l) & 0xFFFFFFFFu)); }
inline int32_t notifySubItem(intptr_t l) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(l) >> 32)); }

inline intptr_t makeSizeParam(int width, int height) {
    return static_cast<intptr_t>((static_cast<uint32_t>(height & 0xFFFF) << 16) | static_cast<uint32_t>(width & 0xFFFF));
}
// A mouse message's point (client coordinates) packs the same way.
inline intptr_t makePointParam(int x, int y) { return makeSizeParam(x, y); }
inline int pointX(intptr_t l) { return static_cast<int16_t>(static_cast<uint64_t>(l) & 0xFFFF); }
inline int pointY(intptr_t l) { return static_cast<int16_t>((static_cast<uint64_t>(l) >> 16) & 0xFFFF); }
