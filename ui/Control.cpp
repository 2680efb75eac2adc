/*
 * Ties a wrapper object to one control of a dialog and turns mapped keys into commands for that
 * dialog. attach enters the wrapper in the dialog's list, and either side may go first: the
 * wrapper's destructor leaves the list, while detachFromDialog clears the pointer when the dialog
 * ends.
 */
#include "ui/Control.h"

#include <QWidget>
#include "ui/Dialog.h"
#include "ui/GuiThread.h"
#include "ui/WindowRegistry.h"

Control::~Control() {
    if (dialog_) dialog_->removeWrapper(this);
    dialog_ = nullptr;
}

int32_t Control::attach(Dialog* dialog, int controlId) {
    if (!dialog) return 1;
    // The lookup comes before any change, so a failed attach leaves an earlier attachment in
    // place.
    const WindowHandle h = dialog->controlHandle(controlId);
    if (!h) return 1;
    if (dialog_) dialog_->removeWrapper(this);
    dialog_ = dialog;
    controlId_ = controlId;
    dialog->addWrapper(this);
    QWidget* w = nullptr;
    gui::invoke([&] { w = dialog->controlWidget(controlId); });
    setWidget(w);
    // The first wrapper takes the control's messages; later ones share it.
    if (!WindowRegistry::isBound(h)) bind(h, dialog->ownerLoop(), dialog, false, true);
    return 0;
}

QWidget* Control::controlWidget() const {
    if (QWidget* w = widget()) return w;
    return dialog_ ? dialog_->controlWidget(controlId_) : nullptr;
}

// The dialog calls this while it walks its wrapper list, so it must not call removeWrapper, which
// would erase from that list.
void Control::detachFromDialog() {
    unbind();
    dialog_ = nullptr;
}

void Control::destroy() {
    // A control belongs to its dialog, which destroys it.
}

void Control::addKeyCommand(uint32_t virtualKey, int commandId) {
    {
        LockHolder hold(lock_);
        keyMap_.emplace_back(virtualKey, commandId);
    }
    gui::invoke([&] {
        if (QWidget* w = widget()) w->setProperty("kestoKeys", true);
    });
}

void Control::handleRightButton() {
    gui::invoke([&] {
        if (QWidget* w = widget()) w->setProperty("kestoRightButton", true);
    });
}

intptr_t Control::onKeyDown(uintptr_t key, intptr_t) {
    // Matches are collected under the lock and posted after its release, so no post happens while
    // the key map is locked.
    std::vector<int> commands;
    {
        LockHolder hold(lock_);
        for (const auto& [k, command] : keyMap_)
            if (k == key) commands.push_back(command);
    }
    for (int command : commands)
        if (dialog_) dialog_->post(WM_COMMAND, static_cast<uintptr_t>(command), 0);
    return defaultProc();
}

int32_t NoHoverControl::attach(Dialog* dialog, int controlId) {
    int32_t r = Control::attach(dialog, controlId);
    gui::invoke([&] {
        if (QWidget* w = widget()) w->setAttribute(Qt::WA_Hover, false);
    });
    return r;
}
