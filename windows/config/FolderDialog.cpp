/*
 * Edits one folder in place, together with the configuration's pointers that give folders their
 * roles. onInitDialog shows the present values and remembers the name, and onOk compares against
 * that name both to detect a clash and to find the mailboxes to redirect. The checks come first
 * and return early, so a refused name leaves the folder and the configuration unchanged.
 */
#include "windows/config/FolderDialog.h"

#include <cstdint>
#include "config/Configuration.h"
#include "config/ItemName.h"
#include "windows/config/DialogBoxes.h"

FolderDialog::FolderDialog(Configuration& configuration, Mailbox& folder)
    : configuration_(configuration), folder_(folder) {}

int32_t FolderDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, 532) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool FolderDialog::onInitDialog() {
    const Configuration& c = configuration_;
    setItemText(Name, folder_.name);
    int role = Normal;
    // One role is shown, the first that matches in this order: a folder that is both main and sent
    // appears as main.
    if (c.mainFolder == &folder_) role = Main;
    else if (folder_.receivesDownloads) role = Downloads;
    else if (c.outboxFolder == &folder_) role = Outbox;
    else if (c.sentFolder == &folder_) role = Sent;
    else if (c.trashFolder == &folder_) role = Trash;
    checkItem(role, true);
    setItemInt(Interval, folder_.checkIntervalMinutes());
    initialName_ = folder_.name;
    focusItem(Name);
    return true;
}

void FolderDialog::onOk() {
    const String name = itemText(Name);
    if (name.isEmpty()) return refuseField(*this, Name, "Inserire il nome della cartella", BoxCaption::Warning);
    if (!isUsableItemName(name.view())) return refuseField(*this, Name, String(kUnusableNameText), BoxCaption::Warning);
    // The lookup is skipped when the name is unchanged or differs only in case, because it could
    // find this very folder.
    if (!name.equalsIgnoreCase(initialName_.view()) && configuration_.findMailbox(name.view()))
        return refuseField(*this, Name, "Nome gia' presente.", BoxCaption::None);

    Configuration& c = configuration_;
    // The mailboxes downloading into the folder follow its name (exact
    // comparison; for a new folder, every mailbox without a destination).
    for (int32_t i = 0; i < c.mailboxCount(); ++i) {
        Mailbox* m = c.mailbox(i);
        if (m != &folder_ && m->destinationFolder.equals(initialName_.view())) m->destinationFolder = name;
    }
    folder_.name = name;
    // Multiplied in 64 bits: 35791395 minutes give 2147483700 seconds, above INT32_MAX, and are
    // held at 2147483647.
    const int64_t seconds = int64_t(itemInt(Interval)) * 60;
    folder_.checkInterval = seconds > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds);
    folder_.receivesDownloads = isItemChecked(Downloads);
    for (auto [role, id] : {std::pair{&c.mainFolder, int(Main)}, std::pair{&c.sentFolder, int(Sent)},
                            std::pair{&c.outboxFolder, int(Outbox)}, std::pair{&c.trashFolder, int(Trash)}}) {
        // Each pointer names one folder, so taking a role takes it from its former holder; a role
        // given up is cleared only if this folder had it.
        if (isItemChecked(id)) *role = &folder_;
        else if (*role == &folder_) *role = nullptr;
    }
    Dialog::onOk();
}
