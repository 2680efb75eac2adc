// Signatures, address book, options, chat settings and the about box on
// real widgets.

#include <gtest/gtest.h>
#include <QLabel>
#include <sys/stat.h>
#include "ConfigTestSupport.h"
#include "base/Lock.h"
#include "ui/FileDialogs.h"
#include "windows/Entries.h"
#include "windows/config/AddressBookWindow.h"
#include "windows/config/ChatSettingsDialog.h"
#include "windows/config/OptionsDialog.h"
#include "windows/config/SignaturesWindow.h"

namespace {

// Each window runs on a background thread while the test thread posts commands, fills the dialogs
// they open and waits for the visible effect. Answers to message boxes are queued before the step
// that raises them, and boxes are counted over the whole test, so the expected numbers include
// earlier questions. Stored data and results are mostly checked after the window's thread has been
// waited for. The fixture gives each test its own services, with an address book and a
// configuration to start from.
class PersonalWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }
    TestServices app;
    ScriptedBoxes boxes;
};

// Posted, so it returns before the window has acted. The test can then go on to fill the modal
// dialog a command opens, but has to wait for the effect.
void command(Window& w, int id) { w.post(WM_COMMAND, makeCommandParam(id, 0), 0); }

// Fills the signature dialog and presses OK.
void signature(const char* alias, const char* name) {
    // New and Properties open a dialog with the same title, so this serves both. The command must
    // have been posted before.
    QWidget* d = waitForWindow("Firma");
    ASSERT_NE(d, nullptr);
    typeInto(d, 1115, alias);
    typeInto(d, 1112, name);
    click(d, IDOK);
    // Waiting for the window to go keeps the next search for "Firma" from finding this one again.
    ASSERT_TRUE(waitGone("Firma"));
}

void contact(const char* alias, const char* email) {
    QWidget* d = waitForWindow("Contatto");
    ASSERT_NE(d, nullptr);
    typeInto(d, 1511, alias);
    typeInto(d, 1515, email);
    click(d, IDOK);
    // As with the signature, the old window must be gone before another with this title is looked
    // for.
    ASSERT_TRUE(waitGone("Contatto"));
}

// Stands in for the system's file dialog: it shows nothing and answers at once with a fixed path.
class PickedFile : public FilePicker {
public:
    bool openFile(Window*, String& path, const FileFilter&, const String&) override {
        offered = path.str();
        path = "/usr/share/sounds/posta \xC3\xA8.wav";   // a file name: the file system's bytes
        return true;
    }
    bool openFiles(Window*, std::vector<String>&, const FileFilter&, const String&) override { return false; }
    bool saveFile(Window*, String&, const FileFilter&, const String&, const String&) override { return false; }
    std::string offered;
};

}  // namespace

TEST_F(PersonalWindowsTest, SignaturesDefaultsSuffixesAndAliasChecks) {
    Configuration& c = app.configuration_;
    SignaturesWindow w(c);
    Background run([&] { w.run(nullptr); });
    ASSERT_NE(waitForWindow("Firme"), nullptr);

    command(w, SignaturesWindow::New);
    signature("Lavoro", "Mario Rossi");
    EXPECT_TRUE(spinUntil([&] { return w.list().getItemText(0, 0).str() == "Lavoro (posta e news)"; }));   // the first becomes both defaults

    // Another alias in any case is refused, with the focus back on the alias.
    command(w, SignaturesWindow::New);
    // Filled by hand, because signature() expects the dialog to close and a refused alias keeps it
    // open.
    QWidget* d = waitForWindow("Firma");
    typeInto(d, 1115, "LAVORO");
    click(d, IDOK);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.last().text, "Alias gia' presente.");
    EXPECT_TRUE(spinUntil([&] { return focusedId(d) == 1115; }));
    typeInto(d, 1115, "Casa");
    click(d, IDOK);
    ASSERT_TRUE(spinUntil([&] { return w.list().getItemText(1, 0).str() == "Casa"; }));

    command(w, SignaturesWindow::SetNewsDefault);   // the new row is selected
    // Each default belongs to one signature at a time: giving news to row 1 takes it from row 0,
    // which keeps mail.
    ASSERT_TRUE(spinUntil([&] { return w.list().getItemText(1, 0).str() == "Casa (news)"; }));
    EXPECT_EQ(w.list().getItemText(0, 0).str(), "Lavoro (posta)");

    // Its own alias in another case is accepted.
    w.list().selectItem(0);
    command(w, SignaturesWindow::Properties);
    signature("LAVORO", "Mario Rossi");
    ASSERT_TRUE(spinUntil([&] { return w.list().getItemText(0, 0).str() == "LAVORO (posta)"; }));

    // Deleting the default mail signature leaves none.
    boxes.answer(IDYES);
    command(w, SignaturesWindow::Delete);
    ASSERT_TRUE(spinUntil([&] { return w.list().count() == 1; }));
    // The default is cleared and not passed on to "Casa", which remains the news signature only.
    EXPECT_EQ(c.defaultMailSignature, nullptr);
    EXPECT_EQ(c.signatureCount(), 1);
    EXPECT_EQ(w.list().firstSelected(), 0);
    w.post(WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.waitDone());
    EXPECT_TRUE(w.isModified());
}

TEST_F(PersonalWindowsTest, SignaturesWindowStaysClosedWhileOtherWindowsAreOpen) {
    Observer open;   // an open message window
    app.windowRegistry().attach(&open, 1);
    // Called on the test's own thread: it is refused with a box before any window opens, so it
    // returns by itself.
    EXPECT_FALSE(runSignaturesWindow(app, nullptr));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "Per accedere alle firme chiudere tutte le altre finestre aperte.");
    // `open` is a local object and must leave the registry before it is destroyed.
    app.windowRegistry().detach(&open);
}

TEST_F(PersonalWindowsTest, AddressBookEditsRowsAndWritesThemBackOnlyWhenAccepted) {
    AddressBook& book = app.book_;
    book.add(new Contact{"anna", "Anna Bianchi", "pc-anna", "anna@zeta.it"});
    book.add(new Contact{"luca", "Luca Verdi", "", "luca@alfa.it"});
    book.add(new Contact{"bea", "Beatrice", "", "bea@zeta.it"});
    std::atomic<int> result{-1};
    AddressBookWindow w(book);
    Background run([&] { result = w.run(nullptr); });
    ASSERT_NE(waitForWindow("Rubrica"), nullptr);
    EXPECT_EQ(w.list().getItemText(0, 0).str(), "anna");   // sorted by alias

    // Sorting by e-mail keeps each domain together.
    w.list().sortBy(3, 1);
    std::vector<std::string> emails;
    for (int r = 0; r < 3; ++r) emails.push_back(w.list().getItemText(r, 3).str());
    EXPECT_EQ(emails, (std::vector<std::string>{"luca@alfa.it", "anna@zeta.it", "bea@zeta.it"}));

    // A new alias that differs only in case is refused and the dialog comes back with the text kept.
    command(w, AddressBookWindow::New);
    QWidget* first = waitForWindow("Contatto");
    typeInto(first, 1511, "ANNA");
    typeInto(first, 1515, "anna2@zeta.it");
    click(first, IDOK);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.last().text, "Alias gia' presente.");
    QWidget* again = nullptr;
    // The refused dialog is followed by another widget with the same title, so the pointers tell
    // the new one from the old. `first` is only compared from here on.
    ASSERT_TRUE(spinUntil([&] { return (again = visibleWindow("Contatto")) && again != first; }));
    EXPECT_EQ(fieldText(again, 1515), "anna2@zeta.it");
    contact("anna2", "anna2@zeta.it");
    // The new row goes to the end, whatever the sorting, and is selected.
    ASSERT_TRUE(spinUntil([&] { return w.list().count() == 4 && w.list().firstSelected() == 3; }));

    // Editing may take another contact's alias.
    w.list().selectItem(0);
    command(w, AddressBookWindow::Properties);
    contact("bea", "luca@alfa.it");
    ASSERT_TRUE(spinUntil([&] { return w.list().getItemText(0, 0).str() == "bea"; }));


    // Deleting the last row selects the new last row.
    w.list().selectItem(3);
    boxes.answer(IDYES);
    command(w, AddressBookWindow::Delete);
    ASSERT_TRUE(spinUntil([&] { return w.list().count() == 3; }));
    EXPECT_TRUE(spinUntil([&] { return w.list().firstSelected() == 2; }));   // selected after the row goes

    // Cancel on the closing question stays open; Yes writes the rows back.
    EXPECT_EQ(book.count(), 3);
    // Copied now, because the list cannot be asked once the window has closed.
    std::vector<std::string> rows;
    for (int r = 0; r < 3; ++r) rows.push_back(w.list().getItemText(r, 0).str());
    // The answers are used in order: Cancel for the first attempt to close, Yes for the second.
    boxes.answer(IDCANCEL);
    boxes.answer(IDYES);
    w.post(WM_CLOSE, 0, 0);
    // The third box is the closing question, after the refused alias and the question about
    // deleting.
    ASSERT_TRUE(boxes.waitFor(3));
    EXPECT_EQ(boxes.last().text, "La rubrica e' stata modificata. Salvare le modifiche?");
    // A window that closed in spite of Cancel would set the result within this time.
    spinFor(50);
    EXPECT_EQ(result.load(), -1);
    w.post(WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(result.load(), 1);
    ASSERT_EQ(book.count(), 3);
    // The contacts are written back in the order of the rows, as last sorted and edited.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(book.contact(i)->alias.str(), rows[size_t(i)]);
}

TEST_F(PersonalWindowsTest, AFailedAddressBookSaveIsTold) {
    // A directory where the file goes: the save cannot replace it.
    ASSERT_EQ(::mkdir((app.dataDirectory().str() + "Kesto.dir").c_str(), 0700), 0);
    app.book_.add(new Contact{"anna", "Anna", "", "anna@zeta.it"});
    const std::string failed = "Errore durante il salvataggio della rubrica.";
    {
        Background run([&] { runAddressBookWindow(app, nullptr); });
        QWidget* w = waitForWindow("Rubrica");
        ASSERT_NE(w, nullptr);
        boxes.answer(IDYES);   // delete the contact
        boxes.answer(IDYES);   // save on closing
        QWidget* list = w->findChild<QTreeView*>();
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(boxes.waitFor(1));
        QTest::keyClick(w, Qt::Key_Escape);
        ASSERT_TRUE(run.waitDone());
        // The question about deleting, the one about saving, and then the error.
        ASSERT_EQ(boxes.count(), 3u);
        EXPECT_EQ(boxes.last().text, failed);
        EXPECT_EQ(boxes.last().flags & MB_ICONERROR, MB_ICONERROR);
    }
    std::atomic<int> added{-1};
    Background run([&] { added = addSenderToAddressBook(app, nullptr, "bea", "bea@zeta.it"); });
    QWidget* d = waitForWindow("Nuovo Contatto");
    ASSERT_NE(d, nullptr);
    click(d, IDOK);
    ASSERT_TRUE(run.waitDone());
    // The dialog was accepted, but a failed save still makes the call return 0.
    EXPECT_EQ(added.load(), 0);
    ASSERT_EQ(boxes.count(), 4u);
    EXPECT_EQ(boxes.last().text, failed);
}

TEST_F(PersonalWindowsTest, AnUnchangedAddressBookClosesWithoutAskingOrSaving) {
    app.book_.add(new Contact{"anna", "Anna", "", "anna@zeta.it"});
    Background run([&] { runAddressBookWindow(app, nullptr); });
    ASSERT_NE(waitForWindow("Rubrica"), nullptr);
    QTest::keyClick(visibleWindow("Rubrica"), Qt::Key_Escape);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(boxes.count(), 0u);
    // With no changes made, Escape neither asks nor reaches the save.
    EXPECT_EQ(app.addressBookSaves, 0);
}

TEST_F(PersonalWindowsTest, AddingASenderChecksAliasAndAddressThenSaves) {
    app.book_.add(new Contact{"anna", "Anna", "", "anna@zeta.it"});
    std::atomic<int> added{-1};
    // The alias is taken, and the address is a known one in other letters, so both checks come up
    // one after the other.
    Background run([&] { added = addSenderToAddressBook(app, nullptr, "anna", "ANNA@zeta.it"); });
    QWidget* d = waitForWindow("Nuovo Contatto");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(fieldText(d, 1513), "anna");
    click(d, IDOK);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.last().text, "Alias gia' presente.");
    boxes.answer(IDYES);
    // Looked up again by its title, since the dialog that returns after a refusal may be another
    // widget.
    d = waitForWindow("Nuovo Contatto");
    typeInto(d, 1511, "anna-casa");
    click(d, IDOK);
    ASSERT_TRUE(run.waitDone());
    ASSERT_EQ(boxes.count(), 2u);
    // A known address, found without regard to case, only raises a question, while a known alias
    // is refused outright.
    EXPECT_EQ(boxes.last().text, "Indirizzo di posta gia' presente come 'anna'. Aggiungere comunque?");
    EXPECT_EQ(added.load(), 1);
    EXPECT_EQ(app.book_.count(), 2);
    EXPECT_EQ(app.addressBookSaves, 1);
}

TEST_F(PersonalWindowsTest, OptionsEnablingNumbersAndFilePicker) {
    Configuration& c = app.configuration_;
    c.runOnChat = true;
    c.chatRunFile = "/tmp/chat.wav";
    PickedFile picker;
    // The picker is set for the whole program and is a local object here, so it is taken out again
    // once the dialog has finished.
    setFilePicker(&picker);
    OptionsDialog d(c);
    std::atomic<int> result{-1};
    Background run([&] { result = d.run(nullptr); });
    QWidget* w = waitForWindow("Opzioni");
    ASSERT_NE(w, nullptr);
    // Each file edit follows its own box: only the chat file was switched on above.
    EXPECT_FALSE(child<QWidget>(w, 1230)->isEnabled());
    EXPECT_TRUE(child<QWidget>(w, 1232)->isEnabled());
    click(w, 1236);   // chat box cleared: its file edit goes grey, the text stays
    EXPECT_TRUE(spinUntil([&] { return !child<QWidget>(w, 1232)->isEnabled(); }));
    click(w, 1234);
    EXPECT_TRUE(spinUntil([&] { return child<QWidget>(w, 1230)->isEnabled(); }));
    click(w, 1233);
    // The path's bytes are read as UTF-8, so C3 A8 shows as one accented letter. OK has to turn it
    // back into the same two bytes.
    EXPECT_TRUE(spinUntil([&] { return fieldText(w, 1230) == QString::fromUtf8("/usr/share/sounds/posta \u00E8.wav"); }));
    typeInto(w, 1227, "7");
    // Set directly, so that the text gets in whatever keys the field accepts.
    child<QLineEdit>(w, 1228)->setText("tre");   // not a number: 0
    click(w, 1242);
    {
        // The automatic checks save the configuration from their threads:
        // OK writes only once the configuration's lock is free.
        LockHolder hold(c.lock);
        click(w, IDOK);
        // This wait is meant to run out: for 300 ms the value must not change. The lock is
        // released at the end of the block, and OK can then finish.
        EXPECT_FALSE(spinUntil([&] { return c.mailBeeps == 7; }, 300));
    }
    ASSERT_TRUE(run.waitDone());
    setFilePicker(nullptr);
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(c.mailBeeps, 7);
    EXPECT_EQ(c.newsBeeps, 0);
    EXPECT_TRUE(c.runOnMail);
    EXPECT_FALSE(c.runOnChat);
    // Switching the chat file off clears the flag but keeps the path for the next time.
    EXPECT_EQ(c.chatRunFile.str(), "/tmp/chat.wav");
    EXPECT_EQ(c.mailRunFile.str(), "/usr/share/sounds/posta \xC3\xA8.wav");
    EXPECT_FALSE(c.updateAllAtStart);
}

TEST_F(PersonalWindowsTest, ChatSettingsStoreOnOkOnlyAndAboutBoxShowsTheProduct) {
    ChatSettings chat;
    Lock lock;
    // Cancel comes first, so the second round starts from settings that must still be untouched,
    // with port 111 in the field.
    for (bool ok : {false, true}) {
        ChatSettingsDialog d(chat, lock);
        Background run([&] { d.run(nullptr); });
        QWidget* w = waitForWindow("Configurazione del Chat");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(fieldText(w, 1224), "111");
        click(w, 1226);
        child<QLineEdit>(w, 1225)->setText("porta");
        click(w, ok ? IDOK : IDCANCEL);
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(chat.enabled, ok);
        // "porta" is not a number and is stored as 0, but only by OK.
        EXPECT_EQ(chat.sendPort, ok ? 0 : 111);
    }
    Background about([&] { runAboutDialog(app, nullptr); });
    QWidget* w = waitForWindow("Ostravelia Kesto");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QLabel>(w, 1549)->text(), "Ostravelia Kesto 3.0.1");
    EXPECT_EQ(child<QLabel>(w, 1550)->text(), "1 Marzo 2001");
    // Return closes the about box and so ends its thread.
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(about.waitDone());
}
