// The provider, mailbox, newsgroup and folder dialogs on real widgets: their
// enabling rules, their checks with box and focus, and what OK stores.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include "ConfigTestSupport.h"
#include "config/NewsgroupList.h"
#include "windows/config/FolderDialog.h"
#include "windows/config/MailboxDialog.h"
#include "windows/config/ProviderDialog.h"

namespace {

// The fixture builds a small configuration with two providers, a folder and a POP mailbox, and
// each test opens dialogs on it while playing the user. drive() joins the two sides: it starts
// run() on a background thread, finds the window by its title, hands it to a callback that types
// and clicks, and returns the dialog's result after waiting for the thread. Message boxes are
// collected in the scripted boxes, so a refused input is seen as a box count that has grown. What
// OK stored is checked after drive() has returned.
class ItemDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        Configuration& c = app.configuration_;
        isp = new Provider;
        isp->setProviderName("Isp");
        // One provider has mail without news and the other news without mail, so a test can tell
        // which of them a dialog lists, accepts or refuses.
        isp->pop3.active = true;
        isp->nntp.active = false;
        c.addProvider(isp);
        news = new Provider;
        news->setProviderName("News");
        news->pop3.active = false;
        news->nntp.active = true;
        news->nntp.host = "news.example.it";
        news->nntp.port = 119;
        c.addProvider(news);
        inbox = new Mailbox;
        // "Arrivo" and "Casa" also serve as the taken names: later cases type "arrivo" for a
        // mailbox and "CASA" for a folder, because the two kinds share one set of names compared
        // without case.
        inbox->setFolder("Arrivo", true);
        c.addMailbox(inbox);
        pop = new Mailbox;
        // 600 is the check interval in seconds, shown by the dialog as 10 minutes. The empty
        // string is the destination folder, left unset so that a folder created later can become
        // it.
        pop->setPop("Casa", isp, 600, "mario", "segreto", true, true, false, false, "", 0);
        c.addMailbox(pop);
    }

    // Runs `dialog` on its own thread until it closes; `user` acts on its window.
    int drive(Dialog& dialog, const std::function<int32_t()>& run, const char* title,
              const std::function<void(QWidget*)>& user) {
        // Stays -1 until run() returns, which no dialog result used here equals. It is atomic
        // because the background thread writes it and this one reads it.
        std::atomic<int> result{-1};
        Background thread([&] { result = run(); });
        QWidget* w = waitForWindow(title);
        // A fatal ASSERT needs a function returning void, and the thread must be waited for even
        // when the window never came.
        EXPECT_NE(w, nullptr) << title;
        if (w) user(w);
        // An ASSERT that fails inside `user` leaves only the callback, with the dialog still open.
        // Ending it with 2, the value of Cancel, lets run() return, so that one failed check does
        // not hang the whole test program.
        if (!thread.waitDone()) {
            dialog.endModal(2);
            thread.waitDone();
        }
        return result.load();
    }

    TestServices app;
    ScriptedBoxes boxes;
    Provider* isp = nullptr;
    Provider* news = nullptr;
    Mailbox* inbox = nullptr;
    Mailbox* pop = nullptr;
};

}  // namespace

TEST_F(ItemDialogsTest, ProviderEnablingFollowsTheServiceAndAuthenticationBoxes) {
    ProviderDialog d(app.configuration_, nullptr, app.dataDirectory());
    drive(d, [&] { return d.run(nullptr); }, "Provider", [&](QWidget* w) {
        auto enabled = [&](int id) { return child<QWidget>(w, id)->isEnabled(); };
        // No provider was passed, so the fields start from the standard ports of POP3, SMTP and
        // NNTP.
        EXPECT_EQ(fieldText(w, 1208), "110");
        EXPECT_EQ(fieldText(w, 1211), "25");
        EXPECT_EQ(fieldText(w, 1216), "119");
        EXPECT_TRUE(enabled(1206));
        EXPECT_FALSE(enabled(1221));   // SMTP user: authentication not ticked
        click(w, 1213);                 // SMTP off
        click(w, 1223);                 // authentication on while SMTP is off
        // The state is polled instead of read once, because the dialog may react after click() has
        // returned. The tick in 1223 survives being greyed: user and password need SMTP and
        // authentication together, so turning SMTP on again enables them without another click.
        EXPECT_TRUE(spinUntil([&] { return !enabled(1206) && !enabled(1223); }));
        EXPECT_FALSE(enabled(1221));
        EXPECT_FALSE(enabled(1222));
        click(w, 1213);                 // SMTP on again: user and password follow
        EXPECT_TRUE(spinUntil([&] { return enabled(1221) && enabled(1222); }));
        click(w, 1217);                 // NNTP off: its "..." goes too
        EXPECT_TRUE(spinUntil([&] { return !enabled(1231) && !enabled(1215); }));
        click(w, 1202);
        EXPECT_TRUE(spinUntil([&] { return !enabled(1201) && !enabled(1208); }));
        click(w, IDCANCEL);
    });
}

// Runs one table of bad inputs through all four kinds of dialog. Each row gets a new dialog, makes
// one check fail on OK, and leaves through Cancel so that nothing may be stored.
TEST_F(ItemDialogsTest, EachCheckShowsItsBoxFocusesTheFieldAndKeepsTheDialogOpen) {
    struct Case {
        const char* what;
        // Selects the class and the window title in the loop: 421 is the provider, 422 the POP
        // mailbox, 424 the newsgroup and 532 the folder.
        int dialog;   // 421, 422, 424 or 532
        std::function<void(QWidget*)> fill;
        const char* text;
        // Empty for a name already taken, "Avviso" for the other refusals.
        const char* caption;
        int focus;
    };
    // The returned function runs later, so it copies its arguments. The text is copied only as a
    // pointer and must therefore outlive the table, as a literal does.
    auto set = [](int id, const char* text) { return [=](QWidget* w) { typeInto(w, id, text); }; };
    auto both = [](std::function<void(QWidget*)> a, std::function<void(QWidget*)> b) {
        return [=](QWidget* w) { a(w); b(w); };
    };
    // The rows keep the c_str() of this string, so it has to be declared before the table and stay
    // unchanged.
    const std::string unusable =
        "Nome non valido: non puo' contenere '/' ne' caratteri di controllo, ne' essere '.' o '..'.";
    // Puts the text straight into the line edit. A tab, character 9, cannot be relied on when
    // typed, since the Tab key normally moves the focus.
    auto raw = [](int id, QString text) { return [=](QWidget* w) { child<QLineEdit>(w, id)->setText(text); }; };
    const Case cases[] = {
        {"empty provider name", 421, set(1207, ""), "Inserire il nome del provider", "Avviso", 1207},
        {"provider name taken in another case", 421, set(1207, "isp"), "Nome gia' presente.", "", 1207},
        {"provider name with a slash", 421, set(1207, "a/b"), unusable.c_str(), "Avviso", 1207},
        {"provider name ..", 421, set(1207, ".."), unusable.c_str(), "Avviso", 1207},
        {"empty mailbox name", 422, set(1207, ""), "Inserire il nome della casella", "Avviso", 1207},
        {"mailbox named like a folder", 422, both(set(1207, "arrivo"), set(1210, "Isp")), "Nome gia' presente.", "",
         1207},
        {"unknown provider", 422, both(set(1207, "Ufficio"), set(1210, "Altro")), "Provider non trovato.", "Avviso",
         1210},
        {"unknown destination folder", 422,
         [](QWidget* w) {
             // Name and provider are valid here, "ISP" being found as "Isp", so that OK gets as
             // far as the check of the destination folder.
             typeInto(w, 1207, "Ufficio");
             typeInto(w, 1210, "ISP");
             click(w, 1250);
             typeInto(w, 1209, "Nessuna");
         },
         "Cartella non trovata.", "Avviso", 1209},
        {"empty newsgroup name", 424, set(1207, ""), "Inserire il nome del newsgroup", "Avviso", 1207},
        {"empty folder name", 532, set(1207, ""), "Inserire il nome della cartella", "Avviso", 1207},
        {"folder name with a control character", 532, raw(1207, QString("a") + QChar(9) + "b"), unusable.c_str(),
         "Avviso", 1207},
        {"folder name .", 532, set(1207, "."), unusable.c_str(), "Avviso", 1207},
        {"folder named like a mailbox", 532, set(1207, "CASA"), "Nome gia' presente.", "", 1207},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Declared before `dialog` and so destroyed after it: the mailbox and folder dialogs work
        // on this object.
        Mailbox fresh;
        std::unique_ptr<Dialog> dialog;
        std::function<int32_t()> run;
        const char* title = "";
        if (k.dialog == 421) {
            auto* d = new ProviderDialog(app.configuration_, nullptr, app.dataDirectory());
            // The call goes through the concrete pointer while `dialog` owns the object. drive()
            // waits for the thread before the owner goes out of scope at the end of the round.
            run = [d] { return d->run(nullptr); };
            dialog.reset(d);
            title = "Provider";
        } else if (k.dialog == 532) {
            fresh.setFolder("", false);
            auto* d = new FolderDialog(app.configuration_, fresh);
            run = [d] { return d->run(nullptr); };
            dialog.reset(d);
            title = "Cartella";
        } else {
            // The mailbox is given its kind before the dialog is built on it.
            if (k.dialog == 422) fresh.startNewPop();
            else fresh.startNewNntp();
            auto* d = new MailboxDialog(k.dialog == 422 ? MailboxDialog::Pop : MailboxDialog::News,
                                        app.configuration_, fresh, app.dataDirectory());
            run = [d] { return d->run(nullptr); };
            dialog.reset(d);
            title = k.dialog == 422 ? "Casella di posta" : "Newsgroup";
        }
        // Boxes add up over the rows, so each round waits for one more than it found: the third
        // row starts at 2 and waits for 3.
        const size_t before = boxes.count();
        drive(*dialog, run, title, [&](QWidget* w) {
            k.fill(w);
            click(w, IDOK);
            ASSERT_TRUE(boxes.waitFor(before + 1));
            EXPECT_EQ(boxes.last().text, k.text);
            EXPECT_EQ(boxes.last().caption, k.caption);
            // Masked, so that only the icon bits are compared and the buttons do not matter.
            EXPECT_EQ(boxes.last().flags & MB_ICONERROR, MB_ICONERROR);
            EXPECT_TRUE(spinUntil([&] { return focusedId(w) == k.focus; })) << focusedId(w);
            EXPECT_TRUE(w->isVisible());
            click(w, IDCANCEL);
        });
        EXPECT_TRUE(fresh.name.isEmpty());   // nothing stored
    }
}

// The edited mailbox is itself called "Casa", so "CASA" would clash with it if the name check did
// not leave it out.
TEST_F(ItemDialogsTest, MailboxDialogAcceptsItsOwnNameInAnotherCaseAndStoresUnits) {
    MailboxDialog d(MailboxDialog::Pop, app.configuration_, *pop, app.dataDirectory());
    int r = drive(d, [&] { return d.run(nullptr); }, "Casella di posta", [&](QWidget* w) {
        EXPECT_EQ(fieldText(w, 1212), "10");   // 600 s shown in minutes
        auto* providers = child<QComboBox>(w, 1210);
        EXPECT_EQ(providers->count(), 1);      // only the provider with POP3
        typeInto(w, 1207, "CASA");
        typeInto(w, 1210, "isp");
        typeInto(w, 1212, "5");
        typeInto(w, 1252, "64");
        click(w, IDOK);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(pop->name.str(), "CASA");
    // The typed "isp" is resolved to the provider object already in the configuration.
    EXPECT_EQ(pop->provider, isp);
    // 5 minutes are stored as 300 seconds, and below 64 KB as 65536 bytes.
    EXPECT_EQ(pop->checkInterval, 300);
    EXPECT_EQ(pop->maxMessageSize, 64 * 1024);
}

TEST_F(ItemDialogsTest, NewsgroupWithAProviderWithoutNewsIsAcceptedButCannotBrowse) {
    Mailbox group;
    group.startNewNntp();
    MailboxDialog d(MailboxDialog::News, app.configuration_, group, app.dataDirectory());
    int r = drive(d, [&] { return d.run(nullptr); }, "Newsgroup", [&](QWidget* w) {
        typeInto(w, 1210, "Isp");
        // The "..." button needs a provider with news. It answers with a box here, while OK at the
        // end accepts the same provider.
        click(w, 1231);
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.last().text, "Il provider selezionato non fornisce il servizio Newsgroup.");
        typeInto(w, 1210, "");
        click(w, 1231);
        ASSERT_TRUE(boxes.waitFor(2));
        EXPECT_EQ(boxes.last().text, "Selezionare un provider");
        typeInto(w, 1210, "Isp");
        typeInto(w, 1203, "it.comp.lang");
        typeInto(w, 1207, "Linguaggi");
        click(w, IDOK);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(group.provider, isp);
    // The group's name on the server, typed in 1203, is kept in `user`, apart from the name shown
    // for the mailbox.
    EXPECT_EQ(group.user.str(), "it.comp.lang");
}

TEST_F(ItemDialogsTest, FolderNamesAndRolesReachTheMailboxesAndTheConfiguration) {
    Configuration& c = app.configuration_;
    // Two mailboxes point at the folder, one spelled exactly and one in capitals, to show which of
    // them a rename takes along.
    auto* exact = new Mailbox;
    exact->setNntp("Gruppo", news, 0, "it.test", true, true, true, false, "Arrivo");
    auto* otherCase = new Mailbox;
    otherCase->setPop("Lavoro", isp, 0, "", "", true, true, false, false, "ARRIVO", 0);
    c.addMailbox(exact);
    c.addMailbox(otherCase);
    // The folder holds two roles at once, so the test can see both given up when a third is
    // chosen.
    c.mainFolder = inbox;
    c.trashFolder = inbox;

    FolderDialog d(c, *inbox);
    int r = drive(d, [&] { return d.run(nullptr); }, "Cartella", [&](QWidget* w) {
        EXPECT_TRUE(child<QAbstractButton>(w, 1243)->isChecked());   // main comes first
        typeInto(w, 1207, "Ricevuta");
        click(w, 1247);   // Posta &inviata
        click(w, IDOK);
    });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(inbox->name.str(), "Ricevuta");
    EXPECT_EQ(exact->destinationFolder.str(), "Ricevuta");
    // Destinations are matched letter by letter on a rename, so "ARRIVO" is not taken for "Arrivo"
    // and keeps its old text.
    EXPECT_EQ(otherCase->destinationFolder.str(), "ARRIVO");
    EXPECT_EQ(c.sentFolder, inbox);
    EXPECT_EQ(c.mainFolder, nullptr);    // every other role of the folder is cleared
    EXPECT_EQ(c.trashFolder, nullptr);
    EXPECT_FALSE(inbox->receivesDownloads);

    // A new folder becomes the destination of every mailbox that had none.
    Mailbox created;
    created.setFolder("", false);
    FolderDialog n(c, created);
    drive(n, [&] { return n.run(nullptr); }, "Cartella", [&](QWidget* w) {
        typeInto(w, 1207, "Nuova");
        click(w, IDOK);
    });
    // `pop` was the mailbox without a destination. It gets the name only: downloading into the
    // folder stays off.
    EXPECT_EQ(pop->destinationFolder.str(), "Nuova");
    EXPECT_FALSE(pop->downloadToFolder);
    EXPECT_EQ(exact->destinationFolder.str(), "Ricevuta");
}

// The file's path is made from the provider's name. Opening the list under the new name is enough
// to move the file, and cancelling the provider dialog afterwards does not move it back.
TEST_F(ItemDialogsTest, RenamingAProviderMovesItsListFileAtOnceAndNeverOverAnother) {
    const String oldPath = NewsgroupList::pathFor(app.dataDirectory(), "News");
    const String newPath = NewsgroupList::pathFor(app.dataDirectory(), "Notizie");
    NewsgroupList list;
    list.names = {"it.test"};
    ASSERT_TRUE(list.save(oldPath));
    ProviderDialog d(app.configuration_, news, app.dataDirectory());
    drive(d, [&] { return d.run(nullptr); }, "Provider", [&](QWidget* w) {
        typeInto(w, 1207, "Notizie");
        click(w, 1231);
        QWidget* l = waitForWindow("Elenco newsgroup");
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(child<QWidget>(l, IDCANCEL)->isVisible());   // browsing: no Cancel
        QTest::keyClick(l, Qt::Key_Escape);
        // The list is waited out before the provider dialog below it is used again.
        ASSERT_TRUE(waitGone("Elenco newsgroup"));
        click(w, IDCANCEL);
    });
    EXPECT_FALSE(std::ifstream(oldPath.str()).good());
    EXPECT_TRUE(std::ifstream(newPath.str()).good());

    // The file of a name another list already has is left where it is.
    ASSERT_TRUE(list.save(oldPath));
    // newPath still holds the file moved above, so the call returns false and overwrites nothing.
    EXPECT_FALSE(moveNewsgroupList(oldPath, newPath));
    EXPECT_TRUE(std::ifstream(oldPath.str()).good());
}
