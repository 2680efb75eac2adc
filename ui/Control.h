#pragma once
// A wrapper over one child control of a dialog, with the key-to-command map:
// each (key, command) pair whose key is pressed in the control posts
// WM_COMMAND with the command to the parent window, several pairs for one
// key in the order they were added.

#include <vector>
#include "base/Lock.h"
#include "ui/Window.h"

class Dialog;

class Control : public Window {
public:
    Control() = default;
    ~Control() override;

    // 0, or 1 when the dialog has no such control. The first wrapper of a
    // control binds its handle; a second one shares the control unbound.
    int32_t attach(Dialog* dialog, int controlId);
    int controlId() const { return controlId_; }
    Dialog* dialog() const { return dialog_; }
    bool isBound() const { return handle() != 0; }

    void addKeyCommand(uint32_t virtualKey, int commandId);
    // Edits: the wrapper takes the right button. A press places the caret
    // at the pointer when nothing is selected; press and release arrive as
    // onRightButtonDown / onRightButtonUp here, and Qt's edit menu is not shown.
    void handleRightButton();
    intptr_t onKeyDown(uintptr_t key, intptr_t lParam) override;
    void destroy() override;

    // The dialog's window is gone: forget the control.
    void detachFromDialog();

protected:
    // The widget of the attached control, also for a second wrapper
    // (GUI thread only).
    QWidget* controlWidget() const;

private:
    Dialog* dialog_ = nullptr;
    int controlId_ = 0;
    Lock lock_;
    std::vector<std::pair<uint32_t, int>> keyMap_;
};

// A control whose mouse-move messages never reach it (no hover highlight).
class NoHoverControl : public Control {
public:
    int32_t attach(Dialog* dialog, int controlId);
    intptr_t onMouseMove(uintptr_t, intptr_t, int) override { return 0; }
};
