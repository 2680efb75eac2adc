/*
 * Builds a dialog from a resource, answers its messages, runs it modally and places its anchored
 * controls. createFromResource binds a handle, has the GUI thread build the widgets, keeps the
 * control list and then sends WM_INITDIALOG. A modal run ends in two steps: endModal stores the
 * result and posts WM_KESTO_ENDMODAL, which windowProc turns into the WM_QUIT that ends the loop
 * in runModal. Control wrappers are listed here and detached before the dialog goes away.
 */
#include "ui/Dialog.h"

#include <QAbstractButton>
#include <QWidget>
#include <QWindow>
#include "base/MessageBox.h"
#include "ui/Control.h"
#include "ui/Cp1252.h"
#include "ui/Utf8Text.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "ui/LargeText.h"
#include "ui/Resources.h"
#include "ui/WidgetText.h"
#include "ui/WindowRegistry.h"

Dialog::Dialog() = default;

Dialog::~Dialog() {
    if (handle() != 0 && ownsWindow()) destroy();
    // Wrappers may outlive the dialog; detaching them keeps their destructors from calling back
    // into it.
    for (Control* c : wrappers_) c->detachFromDialog();
    wrappers_.clear();
}

DialogWidget* Dialog::dialogWidget() const { return static_cast<DialogWidget*>(widget()); }

int32_t Dialog::createFromResource(MessageLoop* owner, Window* parent, int resourceId, intptr_t userValue) {
    if (handle() != 0) return 1;
    const DialogResource* resource = Resources::dialog(resourceId);
    if (!resource) return 1;
    // The loop is the given owner, else the parent's, else the calling thread's; without any of
    // them creation fails.
    MessageLoop* loop = owner ? owner : parent ? parent->ownerLoop() : gui::threadLoop();
    if (!loop) return 1;
    // A window thread's first window makes its loop the thread's loop (for
    // message boxes and popup menus shown without a window).
    if (owner) gui::adoptThreadLoop(owner);
    const WindowHandle h = WindowRegistry::allocate();
    if (!bind(h, loop, parent, true, true)) return 1;
    resourceId_ = resourceId;
    setUserValue(userValue);
    std::vector<BuiltControl> built;
    bool visible = resource->hasStyle("visible");
    bool made = gui::invoke([&] {
        auto* w = new DialogWidget(*resource, h, built);
        setWidget(w);
        if (parent && parent->widget()) {
            // Not a Qt child: disabling the parent must leave the dialog usable.
            QWidget* top = parent->widget()->window();
            w->move(top->geometry().center() - w->rect().center());
        }
        // The client size at creation is the baseline from which layout measures later changes.
        recordedWidth_ = w->initialClientSize().width();
        recordedHeight_ = w->initialClientSize().height();
    });
    if (!made) {
        unbind();
        return 1;
    }
    // The list must be in place before WM_INITDIALOG, since onInitDialog looks up controls by id.
    controls_ = std::move(built);
    send(WM_INITDIALOG, 0, userValue);
    // Shown after initialization, so the texts and states set there are present from the start.
    if (visible) show();
    return 0;
}

int32_t Dialog::runModal() {
    if (handle() == 0) return 0;
    Window* parent = parentWindow();
    bool parentWasDisabled = false;
    // endModal may already have been called, for instance from onInitDialog. The dialog is then
    // not shown, the loop is skipped and the stored result is returned.
    if (!modalEnded_) {
        gui::invoke([&] {
            QWidget* w = widget();
            if (!w) return;
            if (parent && parent->widget()) {
                QWidget* top = parent->widget()->window();
                // Remembered so that a parent already disabled, as by another modal dialog, stays
                // disabled afterwards.
                parentWasDisabled = !top->isEnabled();
                top->setEnabled(false);
                // Asking for winId creates the native window, without which windowHandle can be
                // null and no transient parent could be set.
                w->winId();
                if (w->windowHandle() && top->windowHandle()) w->windowHandle()->setTransientParent(top->windowHandle());
            }
            w->setEnabled(true);
            w->showNormal();
            w->raise();
            w->activateWindow();
        });
    }
    quitPosted_ = false;
    modal_ = true;
    bool passQuitOn = false;
    int32_t foreignQuit = 0;
    while (!modalEnded_) {
        int32_t code = gui::runUntilQuit(ownerLoop());
        if (!modalEnded_) {
            // A WM_QUIT for the whole thread: end this run and pass it on.
            passQuitOn = true;
            foreignQuit = code;
            modalResult_ = 0;
            break;
        }
    }
    // The result is taken and both flags are reset before the cleanup, so the dialog can be run
    // again.
    const int32_t result = modalResult_;
    modal_ = false;
    modalEnded_ = false;
    gui::invoke([&] {
        if (parent && parent->widget()) {
            QWidget* top = parent->widget()->window();
            if (!parentWasDisabled) top->setEnabled(true);
            top->activateWindow();
            top->setFocus(Qt::ActiveWindowFocusReason);
        }
        if (QWidget* w = widget()) w->hide();
    });
    // Posted again after the cleanup, with its original code, so that the enclosing loop receives
    // the quit as well.
    if (passQuitOn) ownerLoop()->post(WM_QUIT, static_cast<uintptr_t>(foreignQuit), 0);
    return result;
}

// Returns at once; the loop ends when the posted message has been handled. If it is called again
// before then, the later code replaces the earlier one.
void Dialog::endModal(int32_t code) {
    modalResult_ = code;
    modalEnded_ = true;
    post(WM_KESTO_ENDMODAL, static_cast<uintptr_t>(code), 0);
}

intptr_t Dialog::windowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // One entry per message being handled, so a message sent to this dialog from within a handler
    // cannot overwrite the outer answer. The answer starts at 1 (handled); defaultProc makes it 0
    // and setResult any value. A command other than IDOK or IDCANCEL reaches defaultProc in
    // onCommand and so answers 0.
    results_.push_back(1);
    if (message == WM_INITDIALOG) {
        message_ = message;
        wParam_ = wParam;
        lParam_ = lParam;
        results_.back() = onInitDialog() ? 1 : 0;
    } else if (message == WM_KESTO_ENDMODAL) {
        // A second endModal of the same run (a double click on OK) must not
        // leave a quit behind for the thread's own loop.
        if (modal_ && modalEnded_ && !quitPosted_) {
            quitPosted_ = true;
            ownerLoop()->postToWindow(handle(), WM_QUIT, static_cast<uintptr_t>(modalResult_.load()), 0);
        }
    } else {
        // The return value is dropped on purpose of the stack: the answer is read from results_
        // below.
        Window::windowProc(message, wParam, lParam);
    }
    intptr_t result = results_.back();
    results_.pop_back();
    return result;
}

intptr_t Dialog::defaultProc() {
    // Outside a message there is no entry, and the call changes nothing.
    if (!results_.empty()) results_.back() = 0;
    return 0;
}

void Dialog::setResult(intptr_t value) {
    if (!results_.empty()) results_.back() = value;
}

intptr_t Dialog::onCommand(int, uintptr_t wParam, intptr_t) {
    const int id = commandId(wParam);
    if (id == IDOK) onOk();
    else if (id == IDCANCEL) onCancel();
    else return defaultProc();
    return 0;
}

void Dialog::onClose() {
    // Closing a modal dialog takes the same path as its Cancel button, so an onCancel override
    // sees both; a modeless one is destroyed directly.
    if (modal_) post(WM_COMMAND, makeCommandParam(IDCANCEL, BN_CLICKED), 0);
    else destroy();
}

void Dialog::onSize(uintptr_t, intptr_t, int) { layout(); }

bool Dialog::onInitDialog() { return true; }

// The default handlers end a modal run with 1 for OK and 2 for Cancel, and do nothing in a
// modeless dialog.
void Dialog::onOk() {
    if (modal_) endModal(1);
}

void Dialog::onCancel() {
    if (modal_) endModal(2);
}

void Dialog::onFinalDestroy() {
    // Wrappers unbind first, while the dialog's own window state still exists; the base class
    // clears up last.
    for (Control* c : wrappers_) c->detachFromDialog();
    wrappers_.clear();
    anchors_.clear();
    Window::onFinalDestroy();
}

void Dialog::addWrapper(Control* control) { wrappers_.push_back(control); }

// Removes one entry at most; a wrapper that is not listed is ignored.
void Dialog::removeWrapper(Control* control) {
    for (auto it = wrappers_.begin(); it != wrappers_.end(); ++it)
        if (*it == control) {
            wrappers_.erase(it);
            return;
        }
}

WindowHandle Dialog::controlHandle(int controlId) const {
    for (const BuiltControl& c : controls_)
        if (c.id == controlId) return c.handle;
    return 0;
}

QWidget* Dialog::controlWidget(int controlId) const {
    for (const BuiltControl& c : controls_)
        if (c.id == controlId) return c.widget.data();
    return nullptr;
}

// Call this while the dialog still has its creation size: the rectangle is read now, but layout
// measures the change from the creation size.
bool Dialog::anchor(int controlId, int widthPercent, int heightPercent, int xPercent, int yPercent) {
    const WindowHandle h = controlHandle(controlId);
    if (!h) return false;
    QRect r;
    gui::invoke([&] {
        if (QWidget* w = controlWidget(controlId)) r = w->geometry();
    });
    if (r.isNull()) return false;
    // The edges are left plus width and top plus height, because QRect::right() is one less. A
    // control at 10 with width 80 records 90, and layout gets back 80.
    anchors_.push_back({h, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                        {widthPercent, heightPercent, xPercent, yPercent}});
    return true;
}

bool Dialog::anchor(const Window& control, int widthPercent, int heightPercent, int xPercent, int yPercent) {
    for (const BuiltControl& c : controls_)
        if (c.handle == control.handle()) return anchor(c.id, widthPercent, heightPercent, xPercent, yPercent);
    return false;
}

void Dialog::layout() {
    if (anchors_.empty()) return;
    // Everything in one hand-over: the size is read and all controls are
    // placed before the next repaint.
    gui::invoke([&] {
        DialogWidget* d = dialogWidget();
        if (!d) return;
        const int dW = d->client()->width() - recordedWidth_;
        const int dH = d->client()->height() - recordedHeight_;
        // Positions come from the recorded rectangle, not the current one, so rounding does not
        // add up over many resizes. If the client grows from 300 to 340, dW is 40: a control with
        // x 100 moves by 40, one with width 50 grows by 20.
        for (const Anchor& a : anchors_) {
            QWidget* w = nullptr;
            for (const BuiltControl& c : controls_)
                if (c.handle == a.control) w = c.widget.data();
            if (!w) continue;
            Placement p = anchoredPlacement(a.left, a.top, a.right, a.bottom, dW, dH, a.percents);
            w->setGeometry(p.x, p.y, p.width, p.height);
        }
    });
}

// Characters that Windows-1252 lacks come back as "?"; itemTextUtf8 reads the same text without
// that conversion.
String Dialog::itemText(int controlId) const {
    return fromQt(largetext::text([this, controlId] { return controlWidget(controlId); }));
}

void Dialog::setItemText(int controlId, const String& text) {
    largetext::setText([this, controlId] { return controlWidget(controlId); }, toQt(text));
}

String Dialog::itemTextUtf8(int controlId) const {
    return fromQtUtf8(largetext::text([this, controlId] { return controlWidget(controlId); }));
}

void Dialog::setItemTextUtf8(int controlId, const String& utf8) {
    largetext::setText([this, controlId] { return controlWidget(controlId); }, toQtUtf8(utf8));
}

// Reads the leading decimal number: "12 px" gives 12, and an empty or non-numeric text gives 0.
int32_t Dialog::itemInt(int controlId) const {
    return static_cast<int32_t>(std::strtol(itemText(controlId).c_str(), nullptr, 10));
}

void Dialog::setItemInt(int controlId, int32_t value) { setItemText(controlId, String::fromInt(value)); }

// Does nothing when the control is absent or is not a button; isItemChecked answers false in those
// cases.
void Dialog::checkItem(int controlId, bool checked) {
    gui::invoke([&] {
        if (auto* b = qobject_cast<QAbstractButton*>(controlWidget(controlId))) b->setChecked(checked);
    });
}

bool Dialog::isItemChecked(int controlId) const {
    bool checked = false;
    gui::invoke([&] {
        if (auto* b = qobject_cast<QAbstractButton*>(controlWidget(controlId))) checked = b->isChecked();
    });
    return checked;
}

void Dialog::enableItem(int controlId, bool enabled) {
    gui::invoke([&] {
        if (QWidget* w = controlWidget(controlId)) w->setEnabled(enabled);
    });
}

void Dialog::showItem(int controlId, bool visible) {
    gui::invoke([&] {
        if (QWidget* w = controlWidget(controlId)) w->setVisible(visible);
    });
}

void Dialog::focusItem(int controlId) {
    gui::invoke([&] {
        if (QWidget* w = controlWidget(controlId)) w->setFocus(Qt::OtherFocusReason);
    });
}

// False when the table does not exist or the hand-over to the GUI thread fails.
bool Dialog::loadAccelerators(int tableId) {
    const std::vector<AcceleratorResource>* table = Resources::accelerators(tableId);
    if (!table) return false;
    return gui::invoke([&] {
        if (DialogWidget* d = dialogWidget()) d->addAccelerators(*table);
    });
}
