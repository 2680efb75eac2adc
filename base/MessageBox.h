#pragma once
// The message box the whole program uses. The core only reports; the user
// interface installs the real box at start-up. Without one, the text goes to
// standard error and the default button's result is returned.

#include <cstdint>
#include "base/String.h"

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_APPLMODAL = 0x0;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    // owner: the window handle the box belongs to (0 = none).
    virtual int show(uint64_t owner, const String& text, const String& caption, uint32_t flags) = 0;
};

// Installs the handler (not owned); nullptr restores the standard-error form.
void setMessageBoxHandler(MessageBoxHandler* handler);
MessageBoxHandler* messageBoxHandler();
int showMessageBox(uint64_t owner, const String& text, const String& caption, uint32_t flags);
