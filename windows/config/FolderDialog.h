#pragma once
// Dialog 532 "Cartella": a local folder's name, its role and its check
// interval. On OK the dialog stores them into the folder and the
// configuration's folder roles, and gives the new name to the mailboxes that
// download into the folder.

#include "ui/Dialog.h"

class Configuration;
class Mailbox;

class FolderDialog : public Dialog {
public:
    FolderDialog(Configuration& configuration, Mailbox& folder);
    int32_t run(Window* owner);   // 1 OK, 2 Annulla

    bool onInitDialog() override;
    void onOk() override;

    enum Control {
        Name = 1207, Normal = 1249, Main = 1243, Downloads = 1244, Outbox = 1245, Sent = 1247, Trash = 1248,
        Interval = 1212,
    };

private:
    Configuration& configuration_;
    Mailbox& folder_;
    String initialName_;
};
