/*
 * Edits one signature in place. The controls are filled from it, and OK checks the alias before it
 * writes any field, so a refused or cancelled dialog leaves the signature as it was.
 */
#include "windows/config/SignatureDialog.h"

#include "config/Configuration.h"
#include "windows/config/DialogBoxes.h"

SignatureDialog::SignatureDialog(Configuration& configuration, Signature& signature)
    : configuration_(configuration), signature_(signature) {}

int32_t SignatureDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, 411) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool SignatureDialog::onInitDialog() {
    setItemText(Alias, signature_.alias);
    setItemText(FullName, signature_.fullName);
    setItemText(Email, signature_.email);
    checkItem(Automatic, signature_.autoSignature);
    setItemText(Text, signature_.text);
    // Kept so that onOk() can tell an unchanged alias from one that needs the duplicate check.
    initialAlias_ = signature_.alias;
    focusItem(Alias);
    return true;
}

void SignatureDialog::onOk() {
    const String alias = itemText(Alias);
    if (alias.isEmpty()) return refuseField(*this, Alias, "Inserire l'alias della firma.", BoxCaption::Warning);
    // Changing only the case, as from "casa" to "Casa", skips the lookup, which could otherwise
    // find this same signature.
    if (!alias.equalsIgnoreCase(initialAlias_.view()) && configuration_.findSignature(alias.view()))
        return refuseField(*this, Alias, "Alias gia' presente.", BoxCaption::None);
    signature_.alias = alias;
    signature_.fullName = itemText(FullName);
    signature_.email = itemText(Email);
    signature_.autoSignature = isItemChecked(Automatic);
    signature_.text = itemText(Text);
    Dialog::onOk();
}
