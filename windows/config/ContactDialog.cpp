/*
 * The four texts go from the dialog's own copy of the contact into the edits and, on OK only, back
 * into that copy; the caller's contact is not written, so the caller fetches the result itself.
 */
#include "windows/config/ContactDialog.h"

int32_t ContactDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, 510) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool ContactDialog::onInitDialog() {
    if (!caption_.isEmpty()) setText(caption_);
    setItemText(Alias, contact_.alias);
    setItemText(Name, contact_.name);
    setItemText(Email, contact_.email);
    setItemText(Computer, contact_.computer);
    focusItem(Alias);
    return true;
}

void ContactDialog::onOk() {
    contact_.alias = itemText(Alias);
    contact_.name = itemText(Name);
    contact_.email = itemText(Email);
    contact_.computer = itemText(Computer);
    Dialog::onOk();
}
