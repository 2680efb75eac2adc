/*
 * Shows a modal dialog built from a resource, filling its icon and three texts on initialisation;
 * if creation fails, nothing is shown.
 */
#include "windows/config/AboutBox.h"

#include "mail/MessageComposer.h"

void AboutBox::run(Window* owner) {
    if (createFromResource(nullptr, owner, 501) != 0) return;
    runModal();
    destroy();
}

bool AboutBox::onInitDialog() {
    setIcon(101);
    setItemText(1549, productNameAndVersion());
    setItemText(1550, kReleaseDate);
    setItemText(1551, "Realizzato da Ostravelia\n" + productWebAddress());
    return true;
}
