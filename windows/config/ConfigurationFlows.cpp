// The configuration window's commands: creating, editing and deleting
// providers, mailboxes, newsgroups and folders, and the main providers.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <cerrno>
#include <memory>
#include <vector>
#include "config/Configuration.h"
#include "config/NewsgroupList.h"
#include "mail/FolderDirectory.h"
#include "windows/AppServices.h"
#include "windows/config/ConfigurationWindow.h"
#include "windows/config/DialogBoxes.h"
#include "windows/config/FolderDialog.h"
#include "windows/config/ProviderDialog.h"
#include "windows/config/RetiredItems.h"

namespace {

constexpr int32_t kPop3Port = 110, kSmtpPort = 25, kNntpPort = 119;

ServerSettings activeServer(int32_t port) {
    ServerSettings s;
    s.active = true;
    s.port = port;
    return s;
}

// Moves a folder's directory to its new name; never onto an existing one.
// 0, or the error number. A folder that has no directory yet has nothing to move.
int32_t renameFolderDirectory(const String& from, const String& to) {
    // With RENAME_NOREPLACE the kernel checks and moves in one step, so a directory that appears
    // under the new name in the meantime is not overwritten; the call then fails with EEXIST.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Kept at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat info;
    // ENOENT may mean a missing source or a missing parent of the target. Only when the source
    // itself cannot be found does this count as success.
    if (error == ENOENT && ::stat(from.c_str(), &info) != 0) return 0;
    return error;
}

}  // namespace

// Picks the dialog by the kind of the selected item. Without a selection, or for a row with no
// item behind it, nothing happens.
void ConfigurationWindow::properties() {
    const int row = list_.firstSelected();
    if (row < 0) return;
    const Item item = itemAt(row);
    if (item.provider) return providerFlow(item.provider);
    if (!item.mailbox) return;
    Mailbox* m = item.mailbox;
    if (m->isPop()) return mailboxFlow(m, MailboxDialog::Pop);
    if (m->isNntp()) return mailboxFlow(m, MailboxDialog::News);
    if (m->isFolder()) return folderFlow(m);
    showError(*this, "Tipo casella sconosciuto", BoxCaption::Error);
}

// A null existing means create. A new provider enters the configuration and the list before the
// dialog's values are stored in it, so its row is drawn a second time afterwards.
void ConfigurationWindow::providerFlow(Provider* existing) {
    ProviderDialog dialog(configuration_, existing, app_.dataDirectory());
    if (dialog.run(this) != 1) return;
    Provider* provider = existing;
    int row = -1;
    if (!provider) {
        provider = new Provider;
        provider->setProviderName(dialog.values().name);
        provider->pop3 = activeServer(kPop3Port);
        provider->smtp = activeServer(kSmtpPort);
        provider->nntp = activeServer(kNntpPort);
        if (!configuration_.addProvider(provider)) return;
        row = addRow({provider, nullptr});
    } else {
        row = list_.firstSelected();
        // Has to run before store(), while the provider still carries the old name: the path of
        // its newsgroup list is built from the name, and the list would be left behind under the
        // old one.
        if (!existing->name.equals(dialog.values().name.view()))
            moveNewsgroupList(NewsgroupList::pathFor(app_.dataDirectory(), existing->name),
                              NewsgroupList::pathFor(app_.dataDirectory(), dialog.values().name));
    }
    dialog.store(*provider);
    if (row >= 0) refreshRow(row);
    modified_ = true;
    if (!existing) {
        list_.selectItem(row);
        // The first provider becomes the main one for both mail and news. Its row was drawn before
        // that, so the refresh is what adds " (principale posta e news)" to the name.
        if (configuration_.providerCount() == 1) {
            configuration_.defaultMailProvider = configuration_.defaultNewsProvider = provider;
            refreshAll();
        }
    }
}

// A null existing means create, and kind then chooses between a POP3 mailbox and a newsgroup. The
// dialog is given the mailbox itself, so nothing is copied back here after an OK.
void ConfigurationWindow::mailboxFlow(Mailbox* existing, MailboxDialog::Kind kind) {
    std::unique_ptr<Mailbox> created;
    Mailbox* mailbox = existing;
    if (!mailbox) {
        created = std::make_unique<Mailbox>();
        if (kind == MailboxDialog::Pop) created->startNewPop();
        else created->startNewNntp();
        mailbox = created.get();
    }
    MailboxDialog dialog(kind, configuration_, *mailbox, app_.dataDirectory());
    if (dialog.run(this) != 1) return;   // a new item is dropped
    int row = list_.firstSelected();
    if (created) {
        // release() hands the object over to the configuration, and the plain pointer taken
        // earlier serves for the row. Until this point the unique_ptr drops a new mailbox if the
        // user cancels.
        if (!configuration_.addMailbox(created.release())) return;
        row = addRow({nullptr, mailbox});
        list_.selectItem(row);
    }
    if (row >= 0) refreshRow(row);
    modified_ = true;
}

// Creates or edits a folder and keeps its directory on disk in step. The dialog works on the live
// configuration and may also change the role pointers and the destination names of mailboxes, so
// their state is recorded before it runs. The failure paths restore from that record, and the end
// compares with it to decide how many rows to redraw.
void ConfigurationWindow::folderFlow(Mailbox* existing) {
    Configuration& c = configuration_;
    std::unique_ptr<Mailbox> created;
    Mailbox* folder = existing;
    if (!folder) {
        created = std::make_unique<Mailbox>();
        created->setFolder(String(), false);
        folder = created.get();
    }
    // Must be a copy: after the dialog, folder->name may already hold the new name, and the
    // directory still has the old one.
    const String oldName = folder->name;
    Mailbox* const roles[] = {c.mainFolder, c.sentFolder, c.outboxFolder, c.trashFolder};
    auto restoreRoles = [&] {
        c.mainFolder = roles[0];
        c.sentFolder = roles[1];
        c.outboxFolder = roles[2];
        c.trashFolder = roles[3];
    };
    // The destinations the dialog may rename, to put back if the directory cannot follow.
    std::vector<std::pair<Mailbox*, String>> destinations;
    for (int32_t i = 0; i < c.mailboxCount(); ++i)
        destinations.emplace_back(c.mailbox(i), c.mailbox(i)->destinationFolder);

    FolderDialog dialog(c, *folder);
    if (dialog.run(this) != 1) return;
    // Folder names are appended to this path without a separator, so it has to end with one.
    const String& store = app_.foldersDirectory();
    int row = list_.firstSelected();
    if (created) {
        struct stat info;
        if (::stat(store.c_str(), &info) != 0 && makeFolderDirectory(store) != 0) {
            showError(*this, "Impossibile creare la cartella " + store, BoxCaption::None);
            // The new folder is destroyed on return, so a role the dialog gave it must be taken
            // back or it would point to a freed object.
            restoreRoles();
            for (auto& [m, destination] : destinations) m->destinationFolder = destination;
            return;
        }
        makeFolderDirectory(store + folder->name);   // a failure shows when the folder is used
        if (!c.addMailbox(created.release())) return;
        row = addRow({nullptr, folder});
        list_.selectItem(row);
    } else if (!folder->name.equals(oldName.view())) {
        // Messages stay where their directory is: when it cannot move, the
        // folder keeps its old name rather than showing empty under the new one.
        const int32_t error = renameFolderDirectory(store + oldName, store + folder->name);
        if (error != 0) {
            showError(*this,
                      "Impossibile rinominare la cartella '" + oldName + "' in '" + folder->name + "': " +
                          folderErrorText(error) + ".",
                      BoxCaption::None);
            // Only the name and the destinations go back. Other changes made in the dialog stay,
            // which is why the configuration still counts as modified below.
            folder->name = oldName;
            for (auto& [m, destination] : destinations) m->destinationFolder = destination;
        }
    }
    modified_ = true;
    // A role that moves also changes the text and image of the folder that lost it. If another
    // folder becomes the trash, the old one must lose " (cestino)", so one row is enough only when
    // all four pointers are unchanged.
    const bool rolesKept = c.mainFolder == roles[0] && c.sentFolder == roles[1] && c.outboxFolder == roles[2] &&
                           c.trashFolder == roles[3];
    if (rolesKept && row >= 0) refreshRow(row);
    else refreshAll();
}

void ConfigurationWindow::deleteSelected() {
    const int row = list_.firstSelected();
    if (row < 0) return;
    const Item item = itemAt(row);
    if (item.mailbox) deleteMailbox(row, item.mailbox);
    else if (item.provider) deleteProvider(row, item.provider);
}

// After the user agrees, the mailbox loses its roles, then its row, then its place in the
// configuration. For a folder, the directory is removed last, and only if it is empty.
void ConfigurationWindow::deleteMailbox(int row, Mailbox* mailbox) {
    if (!askYesNo(*this, "Vuoi eliminare la casella/cartella selezionata?")) return;
    Configuration& c = configuration_;
    modified_ = true;
    // Every role goes with the item, the main folder too, so nothing points
    // to a mailbox that is no longer in the configuration.
    for (Mailbox** role : {&c.sentFolder, &c.trashFolder, &c.outboxFolder, &c.mainFolder})
        if (*role == mailbox) *role = nullptr;
    // The key has to be read before the row is deleted; afterwards the same row number belongs to
    // the next item, or to none.
    items_.erase(list_.getItemKey(row));
    list_.deleteItem(row);
    selectAfterDelete(row);
    const int32_t index = c.mailboxes.indexOf(mailbox);
    if (index < 0) return showError(*this, "Casella non trovata!", BoxCaption::Deletion);
    c.mailboxes.removeAt(index);
    // The mailbox is still read below, so this relies on retireItem() keeping the object alive.
    retireItem(mailbox);
    if (mailbox->isFolder()) {
        const String directory = app_.foldersDirectory() + mailbox->name;
        if (removeEmptyFolderDirectory(directory) != 0)
            showBox(*this, "La cartella '" + directory + "' non e' stata eliminata perche' contiene dei file.",
                    BoxCaption::Deletion, MB_ICONINFORMATION);
    }
}

// Deleting a main provider leaves that role empty; no other provider is chosen in its place. Its
// mailboxes stay in the configuration without a provider.
void ConfigurationWindow::deleteProvider(int row, Provider* provider) {
    if (!askYesNo(*this, "Vuoi eliminare il provider selezionato?")) return;
    Configuration& c = configuration_;
    modified_ = true;
    if (c.defaultMailProvider == provider) c.defaultMailProvider = nullptr;
    if (c.defaultNewsProvider == provider) c.defaultNewsProvider = nullptr;
    items_.erase(list_.getItemKey(row));
    list_.deleteItem(row);
    selectAfterDelete(row);
    const int32_t index = c.providers.indexOf(provider);
    if (index < 0) return showError(*this, "Provider non trovato!", BoxCaption::Deletion);
    c.providers.removeAt(index);
    // The mailboxes of the provider lose it now, as they would at the next start.
    bool changed = false;
    for (int32_t i = 0; i < c.mailboxCount(); ++i)
        if (c.mailbox(i)->provider == provider) {
            c.mailbox(i)->provider = nullptr;
            changed = true;
        }
    retireItem(provider);
    // The rows of those mailboxes still show the deleted provider's name in column 1 until they
    // are redrawn.
    if (changed) refreshAll();
}

// Each flag moves one role and leaves the other alone: (true, false) changes the mail provider and
// keeps the news one. A selected mailbox is ignored. All rows are redrawn because the former main
// provider loses its suffix.
void ConfigurationWindow::setMainProvider(bool mail, bool news) {
    const int row = list_.firstSelected();
    if (row < 0) return;
    const Item item = itemAt(row);
    if (!item.provider) return;
    if (mail) configuration_.defaultMailProvider = item.provider;
    if (news) configuration_.defaultNewsProvider = item.provider;
    refreshAll();
    modified_ = true;
}
