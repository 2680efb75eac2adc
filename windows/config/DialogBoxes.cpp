/*
 * Thin wrappers that all end in showBox, which makes the given window the owner of the message
 * box; refuseField moves the focus only after showBox returns, and askYesNo takes every answer but
 * Yes as no.
 */
#include "windows/config/DialogBoxes.h"

#include "ui/Dialog.h"

int showBox(Window& owner, const String& text, const char* caption, uint32_t flags) {
    return showMessageBox(owner.handle(), text, caption, flags);
}

void refuseField(Dialog& dialog, int controlId, const String& text, const char* caption) {
    showBox(dialog, text, caption, MB_ICONERROR);
    dialog.focusItem(controlId);
}

void showError(Window& owner, const String& text, const char* caption) { showBox(owner, text, caption, MB_ICONERROR); }

bool askYesNo(Window& owner, const String& text) {
    return showBox(owner, text, BoxCaption::Confirm, MB_ICONQUESTION | MB_YESNO) == IDYES;
}
