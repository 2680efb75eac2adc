#pragma once
// The base of every window object: a handle from the window registry, the
// loop of the thread that owns it, and one virtual operation per message.
//
// The object and all its handlers run on the owning thread; its widget lives
// on the GUI thread. The widget operations below (texts, show, enable,
// focus, timers) may be called from any thread: they run on the GUI thread
// through gui::invoke. User input on the widget arrives as messages posted
// to the owning loop, in order with everything else posted there.

#include <QPointer>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include "base/MessageLoop.h"
#include "base/String.h"
#include "ui/Notifications.h"

struct WindowPlacement;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

class QFont;
class QWidget;

class Window : public MessageTarget {
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // MessageTarget: the owning loop offers and dispatches messages here.
    WindowHandle handle() const override { return handle_.load(std::memory_order_acquire); }
    bool translateMessage(const ThreadMessage& message) override { return !filterMessage(message); }
    void dispatchMessage(const ThreadMessage& message) override;

    // --- virtual operations, in their fixed order ---
    virtual void destroy();
    virtual intptr_t windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t defaultProc();
    virtual intptr_t onMouseMove(uintptr_t wParam, intptr_t lParam, int high);
    virtual intptr_t onDoubleClick(uintptr_t wParam, intptr_t lParam, int high);
    virtual void onDestroy();
    virtual void onFinalDestroy();
    virtual intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam);
    virtual void onClose();
    virtual void onQuit();
    virtual void onSize(uintptr_t wParam, intptr_t lParam, int height);
    virtual intptr_t onCreate(intptr_t lParam);
    // False when the window consumed the message (keyboard handling).
    virtual bool filterMessage(const ThreadMessage&) { return true; }
    virtual intptr_t onKeyDown(uintptr_t key, intptr_t lParam);
    virtual intptr_t onKeyUp(uintptr_t key, intptr_t lParam);
    virtual intptr_t onChar(uintptr_t character, intptr_t lParam);
    virtual intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record);
    virtual intptr_t onReflectedNotify(int code, const NotifyRecord& record);
    virtual void onRightClick(int controlId, WindowHandle control);
    virtual void onTimer(uintptr_t timerId);
    virtual void onSetFocus();
    virtual void onActivate(bool active, bool byClick, bool minimised);
    // --- added after the fixed ones ---
    // WM_RBUTTONDOWN / WM_RBUTTONUP: the point (pointX/pointY of lParam) in
    // the window's client coordinates. Reported by a dialog's background and
    // by controls whose wrapper called Control::handleRightButton.
    virtual void onRightButtonDown(uintptr_t keys, intptr_t point);
    virtual void onRightButtonUp(uintptr_t keys, intptr_t point);
    // WM_ENDSESSION (wParam 1 when the session ends): the desktop session is
    // ending or the program was asked to stop (SIGTERM). See SessionEnd.h.
    virtual void onEndSession(bool ending);
    // WM_SETFONT (wParam a FontHandle, lParam redraw): base sets the window's
    // font (a dialog's controls follow unless they have a font of their own).
    virtual void onSetFont(uint64_t fontHandle, bool redraw);
    // Messages outside the table above (a window's own WM_USER messages).
    virtual intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // --- messages ---
    // Posts to this window on its owning loop; false when it is gone.
    bool post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Handles the message at once when called on the owning thread (the
    // handler may send again); from another thread it is posted and 0 returned.
    intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // --- widget operations (any thread) ---
    String text() const;
    void setText(const String& text);
    // Message text: the same as UTF-8 (ui/Utf8Text.h).
    String textUtf8() const;
    void setTextUtf8(const String& utf8);
    String selectedTextUtf8() const;
    void replaceSelectionUtf8(const String& utf8);
    int32_t intValue() const;            // leading decimal number, 0 when none
    void setIntValue(int32_t value);
    String selectedText() const;         // edits: the selected part
    int selectionStart() const;          // edits: start of the selection
    // Edits count a line break as two characters (CR LF), as texts have it.
    int selectionEnd() const;
    void setSelection(int start, int end);   // end -1: to the end
    void replaceSelection(const String& text);
    void appendText(const String& text); // at the end, scrolled into view
    int textLength() const;
    void setFont(const QFont& font);     // a control's font (WM_SETFONT)
    bool setFont(uint64_t fontHandle);   // a Font by handle; false when it is gone
    String comboItemText(int index) const;   // combo boxes; "" for a bad index
    void show();
    void hide();
    bool isVisible() const;
    void enable(bool enabled);
    bool isEnabled() const;
    void setFocus();
    void activate();                     // raise and make it the active window
    // Window state; every call works from any thread.
    void raise();                        // above the other windows, not activated
    // Shown normally, active, and above every other window (topmost on and
    // off again): how a window comes to the user's attention.
    void bringToFront();
    bool isForeground() const;           // its top-level window is the active one
    void setTopmost(bool topmost);       // kept above other windows while set
    bool isTopmost() const;
    void showWindow(int showCommand);    // SW_HIDE, SW_SHOWNORMAL, ...
    bool isMinimized() const;
    void setIcon(int iconResourceId);    // the top-level window's icon
    // The top-level window's placement: its normal rectangle in screen
    // coordinates and how it is shown (`length` is the record's stored size,
    // 44 bytes, once read).
    bool getPlacement(WindowPlacement& placement) const;
    bool setPlacement(const WindowPlacement& placement);
    // WM_TIMER with the id every period; setting an id again restarts it.
    // Ticks do not pile up, so a slow handler never sees a burst of them: a
    // timer has at most one WM_TIMER waiting, and killing it drops it.
    void setTimer(uintptr_t timerId, int periodMs);
    void killTimer(uintptr_t timerId);

    // --- state ---
    MessageLoop* ownerLoop() const { return ownerLoop_; }
    Window* parentWindow() const { return parent_; }
    intptr_t userValue() const { return userValue_; }
    int32_t quitCode() const { return quitCode_; }
    bool isAttached() const { return attached_; }
    bool ownsWindow() const { return owned_; }
    uint32_t currentMessage() const { return message_; }
    // The widget; dereference it on the GUI thread only.
    QWidget* widget() const;
    // True on the thread that runs the owning loop's messages.
    bool isOwnerThread() const;

protected:
    // Binds the object to a handle on a loop (registry and loop window list).
    bool bind(WindowHandle handle, MessageLoop* loop, Window* parent, bool owned, bool registerWithLoop);
    // Forgets handle and widget (without destroying anything).
    void unbind();
    void setWidget(QWidget* widget);
    void setUserValue(intptr_t value) { userValue_ = value; }
    // The handle of a child control by id, for WM_NOTIFY records (dialogs).
    virtual WindowHandle controlHandleForNotify(int controlId) const;

    // The message being handled (read by defaultProc).
    uint32_t message_ = 0;
    uintptr_t wParam_ = 0;
    intptr_t lParam_ = 0;

private:
    std::atomic<WindowHandle> handle_{0};   // read by posting threads
    MessageLoop* ownerLoop_ = nullptr;
    Window* parent_ = nullptr;
    intptr_t userValue_ = 0;
    int32_t quitCode_ = 0;
    bool attached_ = false;
    bool owned_ = false;
    bool loopRegistered_ = false;
    uint64_t ownerThread_ = 0;
    QPointer<QObject> widget_;   // the QWidget
    // Per timer: 0 idle, 1 a tick is waiting in the queue, 2 killed with a
    // tick still waiting (dropped when it arrives).
    std::mutex timersMutex_;
    std::map<uintptr_t, std::shared_ptr<std::atomic<int>>> timers_;
};
