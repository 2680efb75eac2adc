/*
 * Edits a POP3 mailbox or a newsgroup subscription through one set of fields, with kind_ choosing
 * the resource and the fields that only a mailbox has. onInitDialog fills the fields from the
 * mailbox, pickGroup can fill in the group and the name from the provider's list, and onOk checks
 * everything and then stores it. Providers and folders are shown and typed by name and looked up
 * again in the configuration when needed.
 */
#include "windows/config/MailboxDialog.h"

#include <cstdint>
#include "config/Configuration.h"
#include "config/NewsgroupList.h"
#include "windows/config/DialogBoxes.h"
#include "windows/config/NewsgroupListDialog.h"

namespace {

// Minutes to seconds and KB to bytes, held at the largest value the file keeps.
int32_t scaled(int32_t value, int32_t factor) {
    // The product is taken in 64 bits so that it cannot overflow before the test: 2097152 KB times
    // 1024 is 2147483648, one too many, and becomes 2147483647.
    const int64_t v = int64_t(value) * factor;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace

MailboxDialog::MailboxDialog(Kind kind, Configuration& configuration, Mailbox& mailbox, const String& dataDirectory)
    : kind_(kind), configuration_(configuration), mailbox_(mailbox), dataDirectory_(dataDirectory) {}

int32_t MailboxDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, kind_ == Pop ? 422 : 424) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool MailboxDialog::onInitDialog() {
    providers_.attach(this, Provider);
    folders_.attach(this, Folder);
    const Configuration& c = configuration_;
    for (int32_t i = 0; i < c.providerCount(); ++i) {
        const ::Provider* p = c.provider(i);
        // Only providers offering the service in question are listed, POP3 for a mailbox and NNTP
        // for a newsgroup.
        if (kind_ == Pop ? p->hasPop3() : p->hasNntp()) providers_.addString(p->name);
    }
    String providerText = mailbox_.provider ? mailbox_.provider->name : String();
    // A newsgroup that has no provider yet is offered the default news provider; this is only text
    // in the field, and the mailbox gets its provider in onOk.
    if (kind_ == News && !mailbox_.provider && c.defaultNewsProvider && c.defaultNewsProvider->hasNntp())
        providerText = c.defaultNewsProvider->name;
    setItemText(Provider, providerText);
    for (int32_t i = 0; i < c.mailboxCount(); ++i) {
        const Mailbox* m = c.mailbox(i);
        if (m->isFolder() && m->receivesDownloads) folders_.addString(m->name);
    }
    setItemText(Folder, mailbox_.destinationFolder);
    setItemText(Name, mailbox_.name);
    setItemText(User, mailbox_.user);   // the user, or the newsgroup's name
    if (kind_ == Pop) setItemText(Password, mailbox_.password);
    setItemInt(Interval, mailbox_.checkIntervalMinutes());
    checkItem(InUpdateAll, mailbox_.includeInUpdateAll);
    checkItem(Active, mailbox_.active);
    checkItem(DownloadToFolder, mailbox_.downloadToFolder);
    if (kind_ == Pop) {
        checkItem(DeleteFromServer, mailbox_.deleteFromServer);
        setItemInt(MaxSize, mailbox_.maxMessageSizeKb());
    }
    // Kept so that onOk can tell a new name from the one the mailbox already has.
    initialName_ = mailbox_.name;
    focusItem(kind_ == Pop ? Name : Provider);
    return true;
}

intptr_t MailboxDialog::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    if (kind_ == News && commandId(wParam) == PickGroup && commandCode(wParam) == BN_CLICKED) {
        pickGroup();
        return 0;
    }
    return Dialog::onCommand(code, wParam, lParam);
}

void MailboxDialog::pickGroup() {
    // The provider is taken from the text now in the field, not from the mailbox, whose provider
    // is not updated before OK.
    const ::Provider* p = configuration_.findProvider(itemText(Provider).view());
    if (!p) return showError(*this, "Selezionare un provider", BoxCaption::None);
    if (!p->hasNntp()) return showError(*this, "Il provider selezionato non fornisce il servizio Newsgroup.", BoxCaption::None);
    NewsgroupListDialog list(p->nntp, NewsgroupList::pathFor(dataDirectory_, p->name), true);
    // Any result but 1 leaves the group and the name as they were.
    if (list.run(this) != 1) return;
    // Group and User are the same control, so onOk stores the chosen group in mailbox_.user. The
    // name starts out equal to the group and gets the focus, ready to be changed.
    setItemText(Group, list.chosenGroup());
    setItemText(Name, list.chosenGroup());
    focusItem(Name);
}

void MailboxDialog::onOk() {
    const String name = itemText(Name);
    if (name.isEmpty())
        return refuseField(*this, Name, kind_ == Pop ? "Inserire il nome della casella" : "Inserire il nome del newsgroup",
                           BoxCaption::Warning);
    // An unchanged name, or one with only its case changed, is not looked up, since the mailbox
    // could find itself.
    if (!name.equalsIgnoreCase(initialName_.view()) && configuration_.findMailbox(name.view()))
        return refuseField(*this, Name, "Nome gia' presente.", BoxCaption::None);
    ::Provider* provider = configuration_.findProvider(itemText(Provider).view());
    if (!provider) return refuseField(*this, Provider, "Provider non trovato.", BoxCaption::Warning);
    const String folder = itemText(Folder);
    // The folder has to exist only when downloading into it is ticked; otherwise its text is
    // stored unchecked below.
    if (isItemChecked(DownloadToFolder) && !configuration_.findMailbox(folder.view()))
        return refuseField(*this, Folder, "Cartella non trovata.", BoxCaption::Warning);

    // Nothing is written before this point, so each refusal above leaves the mailbox as it was.
    mailbox_.name = name;
    mailbox_.provider = provider;
    mailbox_.user = itemText(User);
    if (kind_ == Pop) mailbox_.password = itemText(Password);
    mailbox_.checkInterval = scaled(itemInt(Interval), 60);
    mailbox_.includeInUpdateAll = isItemChecked(InUpdateAll);
    mailbox_.active = isItemChecked(Active);
    mailbox_.downloadToFolder = isItemChecked(DownloadToFolder);
    mailbox_.destinationFolder = folder;
    // For a newsgroup these two settings, like the password, keep the values they had.
    if (kind_ == Pop) {
        mailbox_.deleteFromServer = isItemChecked(DeleteFromServer);
        mailbox_.maxMessageSize = scaled(itemInt(MaxSize), 1024);
    }
    Dialog::onOk();
}
