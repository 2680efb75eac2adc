#pragma once
// Dialogs 422 "Casella di posta" (a POP3 mailbox) and 424 "Newsgroup" (a
// newsgroup subscription): they share their fields and checks. On OK the
// dialog stores the values into the mailbox.

#include "ui/Dialog.h"
#include "ui/ListBox.h"

class Configuration;
class Mailbox;

class MailboxDialog : public Dialog {
public:
    enum Kind { Pop, News };
    MailboxDialog(Kind kind, Configuration& configuration, Mailbox& mailbox, const String& dataDirectory);
    int32_t run(Window* owner);   // 1 OK, 2 Cancel

    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    void onOk() override;

    enum Control {
        Name = 1207, Provider = 1210, User = 1203, Group = 1203, Password = 1205, Interval = 1212,
        InUpdateAll = 1241, Active = 1242, DownloadToFolder = 1250, Folder = 1209, DeleteFromServer = 1251,
        MaxSize = 1252, PickGroup = 1231,
    };

private:
    void pickGroup();

    Kind kind_;
    Configuration& configuration_;
    Mailbox& mailbox_;
    String dataDirectory_;
    String initialName_;
    ComboBox providers_, folders_;
};
