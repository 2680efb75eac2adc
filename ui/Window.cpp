/*
 * Ties a handle and a message loop to a Qt widget and gives it the behaviour of a message-driven
 * window. bind enters the object in WindowRegistry; from then on posted messages come back through
 * dispatchMessage to windowProc, which splits the parameters and calls the matching on... handler.
 * Methods that work on the widget go through gui::invoke and do nothing, or return a zero or empty
 * value, when there is no widget. Timers are QTimer children of the widget that post WM_TIMER,
 * with a shared state per timer id that keeps ticks from piling up.
 */
#include "ui/Window.h"

#include <QFont>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include "base/Thread.h"
#include "config/WindowRecords.h"
#include "ui/Font.h"
#include "ui/Icons.h"
#include "ui/LargeText.h"
#include "ui/Cp1252.h"
#include "ui/Utf8Text.h"
#include "ui/GuiThread.h"
#include "ui/ShowAgain.h"
#include "ui/WidgetText.h"
#include "ui/WindowRegistry.h"

Window::Window() = default;

QWidget* Window::widget() const { return static_cast<QWidget*>(widget_.data()); }

void Window::setWidget(QWidget* widget) { widget_ = widget; }

// A handle of 0 means unbind has already run. After destroy() the second unbind normally finds
// nothing registered and only resets the fields again.
Window::~Window() {
    if (handle_ == 0) return;
    if (owned_) destroy();
    unbind();
}

// The calling thread becomes the owner thread, which decides in send whether a message is handled
// directly. The loop is told about the window only if the registry accepted it, and
// loopRegistered_ remembers that for unbind.
bool Window::bind(WindowHandle handle, MessageLoop* loop, Window* parent, bool owned, bool registerWithLoop) {
    handle_ = handle;
    ownerLoop_ = loop;
    parent_ = parent;
    owned_ = owned;
    ownerThread_ = Thread::currentThreadId();
    attached_ = WindowRegistry::bind(handle, this, loop);
    if (attached_ && registerWithLoop && loop) {
        loop->registerWindow(this);
        loopRegistered_ = true;
    }
    return attached_;
}

// Unregisters from the loop and the registry while the handle is still known, then clears the
// fields. It does not delete the widget; destroy does that. A repeated call finds the flag and the
// handle cleared.
void Window::unbind() {
    if (loopRegistered_ && ownerLoop_) ownerLoop_->unregisterWindow(this);
    loopRegistered_ = false;
    if (handle_) WindowRegistry::unbind(handle_, this);
    handle_ = 0;
    attached_ = false;
    owned_ = false;
    widget_ = nullptr;
}

bool Window::isOwnerThread() const { return ownerThread_ == Thread::currentThreadId(); }

void Window::dispatchMessage(const ThreadMessage& m) { windowProc(m.message, m.wParam, m.lParam); }

// The widget is deleted first, so onDestroy can no longer read text from it, but the handle is
// still valid there. onFinalDestroy comes last because its default unbinds. A second call returns
// at once on the cleared handle.
void Window::destroy() {
    if (handle_ == 0) return;
    gui::invoke([this] {
        if (QWidget* w = widget()) {
            w->hide();
            delete w;
        }
    });
    onDestroy();
    onFinalDestroy();
}

// The message and its parameters are stored first so that handlers can look at the current
// message. Messages without a case of their own go to onMessage.
intptr_t Window::windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    message_ = message;
    wParam_ = wParam;
    lParam_ = lParam;
    // Bits 16 to 31 of lParam: 0x01E00280 gives 0x01E0, which is 480. The mask removes the upper
    // half that a 64-bit lParam may carry.
    const int high = static_cast<int>((static_cast<uint64_t>(lParam) >> 16) & 0xFFFF);
    switch (message) {
    case WM_CREATE: return onCreate(lParam);
    case WM_DESTROY: onDestroy(); return 0;
    case WM_SIZE: onSize(wParam, lParam, high); return 0;
    case WM_ACTIVATE: {
        // The low word is 0 for deactivation, 1 for activation and 2 for activation by a click;
        // the high word tells whether the window is minimised. 0x00010002 therefore calls
        // onActivate(true, true, true).
        const uintptr_t low = wParam & 0xFFFF;
        onActivate(low != 0, low == 2, ((wParam >> 16) & 0xFFFF) == 1);
        defaultProc();
        return 0;
    }
    case WM_SETFOCUS: onSetFocus(); return 0;
    case WM_CLOSE: onClose(); return 0;
    case WM_QUIT: quitCode_ = static_cast<int32_t>(wParam); onQuit(); return 0;
    case WM_NOTIFY: {
        NotifyRecord record;
        record.idFrom = notifyId(wParam);
        record.code = notifyCode(wParam);
        record.item = notifyItem(lParam);
        record.subItem = notifySubItem(lParam);
        record.from = 0;
        // The control's handle travels in the record: look it up by id.
        record.from = controlHandleForNotify(record.idFrom);
        intptr_t result = onNotify(record.idFrom, record.code, record.from, record);
        // The control's own wrapper hears of the notification after this window has handled it,
        // and the answer stays this window's. With the default controlHandleForNotify the handle
        // is 0 and nothing is reflected.
        if (record.from)
            if (Window* wrapper = WindowRegistry::find(record.from); wrapper && wrapper != this)
                wrapper->onReflectedNotify(record.code, record);
        return result;
    }
    case WM_KEYDOWN: return onKeyDown(wParam, lParam);
    case WM_KEYUP: return onKeyUp(wParam, lParam);
    case WM_CHAR: return onChar(wParam, lParam);
    case WM_COMMAND: return onCommand(commandCode(wParam), wParam, lParam);
    case WM_TIMER: {
        {
            // The inner block releases the lock before onTimer runs. A handler may call setTimer
            // or killTimer, which lock the same mutex and would otherwise deadlock.
            std::lock_guard<std::mutex> hold(timersMutex_);
            auto it = timers_.find(wParam);
            if (it != timers_.end()) {
                if (it->second->load() == 2) {   // killed meanwhile
                    timers_.erase(it);
                    return 0;
                }
                // Reset before the handler runs, so a tick that falls due during a long onTimer
                // can still be queued, once.
                it->second->store(0);
            }
        }
        onTimer(wParam);
        return 0;
    }
    case WM_MOUSEMOVE: onMouseMove(wParam, lParam, high); return 0;
    case WM_LBUTTONDBLCLK: onDoubleClick(wParam, lParam, high); return 0;
    case WM_RBUTTONDOWN: onRightButtonDown(wParam, lParam); return 0;
    case WM_RBUTTONUP: onRightButtonUp(wParam, lParam); return 0;
    case WM_ENDSESSION: onEndSession(wParam != 0); return 0;
    case WM_SETFONT: onSetFont(static_cast<uint64_t>(wParam), lParam != 0); return 0;
    default: return onMessage(message, wParam, lParam);
    }
}

// Returns 0 for "no handle known"; a window that wants its controls to receive reflected
// notifications has to supply their handles here.
WindowHandle Window::controlHandleForNotify(int) const { return 0; }

// The common fallback of the handlers: it does nothing and answers 0, since Qt itself does the
// widget's standard work.
intptr_t Window::defaultProc() { return 0; }
intptr_t Window::onMouseMove(uintptr_t, intptr_t, int) { return defaultProc(); }
intptr_t Window::onDoubleClick(uintptr_t, intptr_t, int) { return defaultProc(); }
void Window::onDestroy() { defaultProc(); }
// Drops the handle and the registrations, after which destroy, post and send do nothing for this
// object.
void Window::onFinalDestroy() { unbind(); }
intptr_t Window::onCommand(int, uintptr_t, intptr_t) { return defaultProc(); }
void Window::onClose() { defaultProc(); }
void Window::onQuit() { defaultProc(); }
void Window::onSize(uintptr_t, intptr_t, int) { defaultProc(); }
intptr_t Window::onCreate(intptr_t) { return defaultProc(); }
intptr_t Window::onKeyDown(uintptr_t, intptr_t) { return defaultProc(); }
intptr_t Window::onKeyUp(uintptr_t, intptr_t) { return defaultProc(); }
intptr_t Window::onChar(uintptr_t, intptr_t) { return defaultProc(); }
intptr_t Window::onReflectedNotify(int, const NotifyRecord&) { return 0; }
void Window::onRightClick(int, WindowHandle) { defaultProc(); }
void Window::onTimer(uintptr_t) {}
void Window::onSetFocus() { defaultProc(); }
void Window::onActivate(bool, bool, bool) {}
void Window::onRightButtonDown(uintptr_t, intptr_t) { defaultProc(); }
void Window::onRightButtonUp(uintptr_t, intptr_t) { defaultProc(); }
void Window::onEndSession(bool) { defaultProc(); }
// The redraw flag is ignored. An unknown font handle leaves the font as it is.
void Window::onSetFont(uint64_t fontHandle, bool) { setFont(fontHandle); }
intptr_t Window::onMessage(uint32_t, uintptr_t, intptr_t) { return defaultProc(); }

intptr_t Window::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord&) {
    // Tooltips come from the string table directly (Toolbar), so TTN_NEEDTEXT
    // only needs the answer "handled".
    if (code == TTN_NEEDTEXT) return 1;
    if (code == NM_RCLICK) {
        onRightClick(controlId, control);
        return 0;
    }
    return defaultProc();
}

bool Window::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // One copy serves both the test and the call, so both see the same value.
    const WindowHandle h = handle_;
    return h != 0 && WindowRegistry::post(h, message, wParam, lParam);
}

// On the owner thread the handler runs at once and its result is returned. From another thread the
// message is only posted: the call does not wait, and the 0 it returns says nothing about the
// outcome.
intptr_t Window::send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (handle_ == 0) return 0;
    if (!isOwnerThread()) {
        post(message, wParam, lParam);
        return 0;
    }
    // The handler may look at the current message afterwards: keep it.
    const uint32_t m = message_;
    const uintptr_t w = wParam_;
    const intptr_t l = lParam_;
    intptr_t result = windowProc(message, wParam, lParam);
    message_ = m;
    wParam_ = w;
    lParam_ = l;
    return result;
}

String Window::text() const {
    // Hands over a function that fetches the widget, not the pointer, so this method does not read
    // the widget itself.
    return fromQt(largetext::text([this] { return widget(); }));
}

void Window::setText(const String& text) {
    largetext::setText([this] { return widget(); }, toQt(text));
}

String Window::textUtf8() const {
    return fromQtUtf8(largetext::text([this] { return widget(); }));
}

void Window::setTextUtf8(const String& utf8) {
    largetext::setText([this] { return widget(); }, toQtUtf8(utf8));
}

String Window::selectedTextUtf8() const {
    QString t;
    gui::invoke([&] { t = widgets::selectedText(widget()); });
    return fromQtUtf8(t);
}

void Window::replaceSelectionUtf8(const String& utf8) {
    QString t = toQtUtf8(utf8);
    gui::invoke([&] { widgets::replaceSelection(widget(), t); });
}

// Leading blanks are skipped and reading stops at the first character that is no digit: "12 KB"
// gives 12. Empty text or text without a leading number gives 0, which cannot be told from a real
// 0.
int32_t Window::intValue() const {
    return static_cast<int32_t>(std::strtol(text().c_str(), nullptr, 10));
}

void Window::setIntValue(int32_t value) { setText(String::fromInt(value)); }

String Window::selectedText() const {
    QString t;
    gui::invoke([&] { t = widgets::selectedText(widget()); });
    return fromQt(t);
}

int Window::selectionStart() const {
    int start = 0;
    gui::invoke([&] { start = widgets::selectionStart(widget()); });
    return start;
}

int Window::selectionEnd() const {
    int end = 0;
    gui::invoke([&] { end = widgets::selectionEnd(widget()); });
    return end;
}

// Positions count a line break as two characters, and a negative end selects to the end of the
// text.
void Window::setSelection(int start, int end) {
    gui::invoke([&] { widgets::setSelection(widget(), start, end); });
}

void Window::replaceSelection(const String& text) {
    QString t = toQt(text);
    gui::invoke([&] { widgets::replaceSelection(widget(), t); });
}

void Window::appendText(const String& text) {
    QString t = toQt(text);
    gui::invoke([&] { widgets::appendText(widget(), t); });
}

int Window::textLength() const {
    int n = 0;
    gui::invoke([&] { n = widgets::textLength(widget()); });
    return n;
}

void Window::setFont(const QFont& font) {
    gui::invoke([&] {
        if (widget()) widget()->setFont(font);
    });
}

// Returns false and keeps the current font when the handle is not known to Font.
bool Window::setFont(uint64_t fontHandle) {
    const std::optional<QFont> font = Font::lookup(fontHandle);
    if (!font) return false;
    setFont(*font);
    return true;
}

String Window::comboItemText(int index) const {
    QString t;
    gui::invoke([&] { t = widgets::comboItemText(widget(), index); });
    return fromQt(t);
}

void Window::show() {
    gui::invoke([&] {
        if (!widget()) return;
        if (widget()->isWindow())
            gui::showAgain(widget());
        else
            widget()->show();
    });
}

void Window::hide() {
    gui::invoke([&] { if (widget()) widget()->hide(); });
}

// Qt also reports a widget as not visible while one of its parents is hidden, even if show() was
// called on it.
bool Window::isVisible() const {
    bool visible = false;
    gui::invoke([&] { visible = widget() && widget()->isVisible(); });
    return visible;
}

void Window::enable(bool enabled) {
    gui::invoke([&] { if (widget()) widget()->setEnabled(enabled); });
}

bool Window::isEnabled() const {
    bool enabled = false;
    gui::invoke([&] { enabled = widget() && widget()->isEnabled(); });
    return enabled;
}

void Window::setFocus() {
    gui::invoke([&] { if (widget()) widget()->setFocus(Qt::OtherFocusReason); });
}

// Works on the top-level window that contains the widget, so it can be called for a control as
// well.
void Window::activate() {
    gui::invoke([&] {
        if (!widget()) return;
        QWidget* top = widget()->window();
        top->raise();
        top->activateWindow();
    });
}

// Starts the timer, or restarts it with the new period if the id is already running. The shared
// state is 0 when no tick is queued, 1 while a posted WM_TIMER waits to be handled, and 2 when the
// timer was killed during that wait.
void Window::setTimer(uintptr_t timerId, int periodMs) {
    // The timeout handler uses only copies, the handle and the shared state, and never the Window
    // object.
    const WindowHandle target = handle_;
    std::shared_ptr<std::atomic<int>> waiting;
    {
        std::lock_guard<std::mutex> hold(timersMutex_);
        auto& slot = timers_[timerId];
        // A running timer's handler holds the existing state, so it must be kept here; windowProc
        // would otherwise reset a different one and the ticks would stop after the first.
        if (!slot || slot->load() == 2) slot = std::make_shared<std::atomic<int>>(0);
        waiting = slot;
    }
    gui::invoke([&] {
        if (!widget()) return;
        const QString name = QString("kestoTimer:%1").arg(static_cast<qulonglong>(timerId));
        // Looking only at direct children keeps a timer with the same id on a nested control out
        // of the search.
        auto* timer = widget()->findChild<QTimer*>(name, Qt::FindDirectChildrenOnly);
        if (!timer) {
            timer = new QTimer(widget());
            timer->setObjectName(name);
            QObject::connect(timer, &QTimer::timeout, timer, [target, timerId, waiting] {
                int idle = 0;
                // Posts only when the state was 0. With a 50 ms period and a handler that is busy
                // for 200 ms, one WM_TIMER waits in the queue instead of about four.
                if (waiting->compare_exchange_strong(idle, 1)) WindowRegistry::post(target, WM_TIMER, timerId, 0);
            });
        }
        timer->start(periodMs);
    });
}

void Window::killTimer(uintptr_t timerId) {
    // The timer goes first, so that no tick can be posted after the waiting
    // one is marked.
    gui::invoke([&] {
        if (!widget()) return;
        const QString name = QString("kestoTimer:%1").arg(static_cast<qulonglong>(timerId));
        delete widget()->findChild<QTimer*>(name, Qt::FindDirectChildrenOnly);
    });
    // State 1 becomes 2, which tells windowProc to swallow the queued tick and remove the entry.
    // State 0 means nothing is queued, so the entry can go now.
    std::lock_guard<std::mutex> hold(timersMutex_);
    auto it = timers_.find(timerId);
    if (it != timers_.end()) {
        int waiting = 1;
        // A tick still waiting (1, or 2 after an earlier kill) is dropped when it arrives.
        if (!it->second->compare_exchange_strong(waiting, 2) && waiting != 2) timers_.erase(it);
    }
}

void Window::showWindow(int command) {
    gui::invoke([&] {
        QWidget* w = widget();
        if (!w) return;
        // A control inside a window knows only shown and hidden; the minimise and maximise
        // commands just show it.
        if (!w->isWindow()) {
            w->setVisible(command != SW_HIDE);
            return;
        }
        switch (command) {
        case SW_HIDE: w->hide(); break;
        case SW_SHOWMINIMIZED: case SW_MINIMIZE: w->showMinimized(); break;
        case SW_SHOWMAXIMIZED: w->showMaximized(); break;
        case SW_SHOW: w->show(); break;
        default:
            // A shown window is restored; a hidden or minimised one comes back as it was.
            if (!w->isVisible() || w->isMinimized())
                gui::showAgain(w);
            else
                w->showNormal();
            break;
        }
    });
}

// Asks the containing top-level window, so a control reports the state of the window it sits in.
bool Window::isMinimized() const {
    bool minimized = false;
    gui::invoke([&] { minimized = widget() && widget()->window()->isMinimized(); });
    return minimized;
}

void Window::setIcon(int iconResourceId) {
    const QIcon icon = resourceIcon(iconResourceId);
    gui::invoke([&] {
        if (widget()) widget()->window()->setWindowIcon(icon);
    });
}

bool Window::getPlacement(WindowPlacement& p) const {
    bool ok = false;
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        if (!w) return;
        const QRect normal = w->isMaximized() || w->isMinimized() ? w->normalGeometry() : w->frameGeometry();
        p.length = WindowPlacement::kAppliedLength;
        p.flags = 0;
        // Tested in this order, so a hidden window gives SW_HIDE even if it is also minimised or
        // maximised.
        p.showCmd = !w->isVisible() ? SW_HIDE : w->isMinimized() ? SW_SHOWMINIMIZED : w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        p.ptMinPosition = WindowPoint{-1, -1};
        p.ptMaxPosition = WindowPoint{-1, -1};
        // Right and bottom lie one past the last pixel, as left plus width: a window at 100, 50 of
        // 640 by 480 gives 100, 50, 740, 530. QRect's own right() would be one less.
        p.rcNormalPosition = WindowRect{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
        ok = true;
    });
    return ok;
}

// Sizes and moves the window, applies the show command, then sizes and moves it again with the
// real frame. An empty or inverted rectangle is refused before anything changes, and false is also
// returned when there is no widget.
bool Window::setPlacement(const WindowPlacement& p) {
    const WindowRect& r = p.rcNormalPosition;
    if (r.right <= r.left || r.bottom <= r.top) return false;
    bool ok = false;
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        if (!w) return;
        // The frame's top-left corner and the outer size, as the record has them.
        const QSize frameExtra = w->frameGeometry().size() - w->geometry().size();
        // The record holds the outer size, but resize sets the size inside the frame. With a frame
        // adding 16 by 39, an outer 640 by 480 becomes 624 by 441. Before the first show the
        // difference may still be 0.
        w->resize(QSize(r.right - r.left, r.bottom - r.top) - frameExtra);
        w->move(r.left, r.top);
        ok = true;
    });
    if (!ok) return false;
    showWindow(static_cast<int>(p.showCmd));
    // The frame is known once the window is shown: correct the outer size.
    gui::invoke([&] {
        QWidget* w = widget() ? widget()->window() : nullptr;
        // Only a window in its normal state is corrected; in the other states its current geometry
        // is not the one the record describes.
        if (!w || !w->isVisible() || w->isMaximized() || w->isMinimized()) return;
        const QSize frameExtra = w->frameGeometry().size() - w->geometry().size();
        w->resize(QSize(r.right - r.left, r.bottom - r.top) - frameExtra);
        w->move(r.left, r.top);
    });
    return true;
}
