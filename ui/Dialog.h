#pragma once
// A window built from a dialog resource, with a modal run, anchored layout
// and the dialog procedure's result stack.
//
// Threads: the dialog object and its handlers belong to the thread of its
// owning loop (a WindowThread, the GUI loop, or the private loop of a thread
// without a window, see gui::threadLoop). createFromResource, runModal and
// the handlers run there; the widget is built and shown on the GUI thread.

#include <atomic>
#include <vector>
#include "ui/AnchorLayout.h"
#include "ui/DialogWidget.h"
#include "ui/Window.h"

class Control;

class Dialog : public Window {
public:
    Dialog();
    ~Dialog() override;

    // 0, or 1 when the resource is missing or the window cannot be made.
    // Missing owner and parent: the calling thread's loop (gui::threadLoop).
    int32_t createFromResource(MessageLoop* owner, Window* parent, int resourceId, intptr_t userValue = 0);
    // Shows the dialog, disables the parent and handles the owning loop's
    // messages on the calling thread until endModal; the code given there.
    int32_t runModal();
    // Any thread. Ends the modal run (also one that has not begun yet).
    void endModal(int32_t code);
    bool isModal() const { return modal_; }
    int resourceId() const { return resourceId_; }

    // Anchors a control (by id or wrapper) at its current place.
    bool anchor(int controlId, int widthPercent, int heightPercent, int xPercent, int yPercent);
    bool anchor(const Window& control, int widthPercent, int heightPercent, int xPercent, int yPercent);
    void layout();
    // The client size recorded by onInitDialog (the layout's reference).
    int recordedWidth() const { return recordedWidth_; }
    int recordedHeight() const { return recordedHeight_; }

    // Installs an accelerator table of our resources; false when missing.
    bool loadAccelerators(int tableId);

    // The dialog procedure's answer for the message being handled.
    void setResult(intptr_t value);

    // Controls by id (any thread).
    WindowHandle controlHandle(int controlId) const;
    QWidget* controlWidget(int controlId) const;   // GUI thread only
    String itemText(int controlId) const;
    void setItemText(int controlId, const String& text);
    // The same for message text, as UTF-8 (ui/Utf8Text.h).
    String itemTextUtf8(int controlId) const;
    void setItemTextUtf8(int controlId, const String& utf8);
    int32_t itemInt(int controlId) const;
    void setItemInt(int controlId, int32_t value);
    void checkItem(int controlId, bool checked);
    bool isItemChecked(int controlId) const;
    void enableItem(int controlId, bool enabled);
    void showItem(int controlId, bool visible);
    void focusItem(int controlId);

    // --- overrides and the dialog's own virtual operations ---
    intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t defaultProc() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    void onClose() override;
    void onSize(uintptr_t wParam, intptr_t lParam, int height) override;
    void onFinalDestroy() override;
    virtual bool onInitDialog();
    virtual void onOk();
    virtual void onCancel();

    // Wrappers attached to this dialog's controls (Control does this).
    void addWrapper(Control* control);
    void removeWrapper(Control* control);
    DialogWidget* dialogWidget() const;   // GUI thread only

protected:
    WindowHandle controlHandleForNotify(int controlId) const override { return controlHandle(controlId); }

private:
    struct Anchor {
        WindowHandle control;
        int left, top, right, bottom;
        AnchorPercents percents;
    };
    int resourceId_ = 0;
    bool modal_ = false;
    std::atomic<bool> modalEnded_{false};
    std::atomic<int32_t> modalResult_{0};
    bool quitPosted_ = false;   // one WM_QUIT per run, however often endModal came
    int recordedWidth_ = 0, recordedHeight_ = 0;
    std::vector<BuiltControl> controls_;
    std::vector<Anchor> anchors_;
    std::vector<intptr_t> results_;
    std::vector<Control*> wrappers_;
};

// Posted by endModal: the owning thread ends the run it is in.
constexpr uint32_t WM_KESTO_ENDMODAL = WM_USER + 0x7F00;
