/*
 * Fills the mailbox window's toolbar from two image strips, the standard one and the program's
 * own, with each button sending a command id from MailboxCommand. The strips are added first,
 * because a button's image number is counted from the place where its strip begins.
 */
#include <QToolBar>
#include "ui/Dialog.h"
#include "ui/Toolbar.h"
#include "windows/mailbox/MailboxControls.h"

void buildToolbar(Dialog& window, Toolbar& toolbar) {
    // If creation fails, the toolbar is left without buttons and the window goes on without it.
    if (toolbar.create(window, 0, MailboxControl::Toolbar) != 0)
        return;
    int standard = toolbar.addStandardBitmap(IDB_STD_LARGE_COLOR);
    int own = toolbar.addBitmap(MailboxControl::ToolbarImages, 24, 22);
    auto button = [&](int image, int command) { toolbar.addButton(image, command, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0); };
    auto separator = [&] { toolbar.addButton(-1, 0, 0, TBSTYLE_SEP, 0, 0); };
    auto standardImage = [&](int image) { return standard < 0 ? -1 : standard + image; };
    // A strip that failed to load gives -1 instead of a wrong picture; one starting at 15 turns
    // image 8 into 23.
    auto ownImage = [&](int image) { return own < 0 ? -1 : own + image; };
    button(standardImage(STD_FILENEW), MailboxCommand::NewMessage);
    button(standardImage(STD_FILEOPEN), MailboxCommand::Open);
    button(standardImage(STD_FIND), MailboxCommand::Find);
    separator();
    button(standardImage(STD_DELETE), MailboxCommand::Delete);
    button(ownImage(8), MailboxCommand::Empty);
    separator();
    button(ownImage(0), MailboxCommand::Reply);
    button(ownImage(1), MailboxCommand::ReplyAll);
    button(ownImage(2), MailboxCommand::Forward);
    separator();
    button(ownImage(3), MailboxCommand::Refresh);
    button(ownImage(4), MailboxCommand::MarkRead);
    separator();
    button(ownImage(5), MailboxCommand::Connect);
    button(ownImage(6), MailboxCommand::Disconnect);
    separator();
    button(ownImage(7), MailboxCommand::Stop);
    toolbar.autoSize();
}
