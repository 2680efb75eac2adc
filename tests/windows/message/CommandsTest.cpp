// The window's commands without a server: composing, the checks before
// sending, the deferred send into the outbox, saving (in place, into a
// folder, to a file), answering in place, printing, closing.
#include <gtest/gtest.h>
#include <QApplication>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include "base/FileStream.h"
#include "tests/windows/message/MessageWindowFixture.h"
#include <QPrinter>
#include "ui/PrintService.h"
#include "tests/support/LoopbackListener.h"

namespace {

// Drives a real message window through its commands and checks the outcome in its controls, in the
// boxes it shows and in the files under app.dir. Effects arrive through the event loop, so the
// tests issue a command and then spin until the expected state appears. Answers to boxes and
// chosen file names are scripted in `boxes` and `files`, and must be set before the command that
// asks for them. The helpers type, click and add recipients the way a user would, so the window's
// own handlers run.
class Commands : public ::testing::Test {
protected:
    // Runs after the fixture's members are constructed and before the test body opens a window.
    void SetUp() override { guiTestLoop(); }
    TestApp app;
    ScriptedBoxes boxes;
    ChosenFiles files;

    // Parameters of a new message. Tests that show an existing one start from plain
    // MessageWindowParams and set newMessage to false.
    MessageWindowParams fresh() {
        MessageWindowParams p;
        p.provider = app.provider;
        return p;
    }
    // Types into a control of the window as the user would.
    void type(OpenWindow& w, int id, const std::string& text) {
        // The tests write line breaks as CR LF, as w.text() returns them, while Qt's text widgets
        // take a single LF.
        const QString q = toQt(String(text)).replace("\r\n", "\n");
        if (auto* c = w.child<QComboBox>(id)) {
            // Sets free text without picking a list entry, so a provider such as "mail.host:99999"
            // can be entered although the list does not hold it.
            c->setEditText(q);
        } else if (auto* e = w.child<QLineEdit>(id)) {
            e->setText(q);
        } else if (auto* t = w.child<QPlainTextEdit>(id)) {
            t->setPlainText(q);
        }
    }
    void click(OpenWindow& w, int id) { QTest::mouseClick(w.child<QPushButton>(id), Qt::LeftButton); }
    // Adds the entry's text as a row of the kind's button and waits until the
    // window has taken it.
    void addRecipient(OpenWindow& w, const std::string& text, int button) {
        const size_t before = w.rows(kRecipientList).size();
        type(w, kRecipientEntry, text);
        click(w, button);
        // Waiting for the entry to empty as well as for the row keeps the next text from being
        // typed before the window clears the field.
        spinUntil([&] { return w.rows(kRecipientList).size() == before + 1 && w.text(kRecipientEntry).empty(); });
    }
    // Looks through all the boxes taken so far, not just the latest. When the same text is
    // expected a second time, the number of boxes has to be checked too.
    bool boxShown(const std::string& text) {
        return spinUntil([&] {
            for (const auto& b : boxes.taken())
                if (b.text == text) return true;
            return false;
        });
    }
    // Fills a message ready to send.
    void compose(OpenWindow& w) {
        // "bruno" is a short name that the window resolves to a full address when it writes the
        // message; the hidden recipient is given as an address.
        addRecipient(w, "bruno", kAddToButton);
        addRecipient(w, "nascosto@kesto.test", kAddBccButton);
        type(w, kSubjectBox, "Tema");
        // The second line starts with a dot, which SMTP doubles on the wire. A stored copy must
        // keep it single.
        type(w, kTextBox, "Ciao\r\n.punto");
    }
};

TEST_F(Commands, ANewMessageStartsWithSenderSignatureProviderAndCopyFolder) {
    app.useOutbox();
    OpenWindow w(app, fresh());
    ASSERT_TRUE(w.w);
    EXPECT_EQ(w.text(kSenderBox), "anna");
    // The signature stands below an empty first line, which leaves room for the text.
    EXPECT_EQ(w.text(kTextBox), "\r\n-- \r\nAnna\r\n");
    EXPECT_EQ(w.text(kProviderBox), "Locale");
    EXPECT_TRUE(w.checked(kKeepCopyBox));
    EXPECT_EQ(w.text(kCopyFolderList), "Inviata");
    EXPECT_TRUE(w.child<QPushButton>(kAddCcButton)->isVisible());
    EXPECT_EQ(w.widget->windowTitle(), "Messaggio");
    // The outbox is never offered for the copy.
    EXPECT_EQ(w.child<QComboBox>(kCopyFolderList)->findText("Uscita"), -1);

    addRecipient(w, "carla@kesto.test", kAddCcButton);
    ASSERT_EQ(w.rows(kRecipientList).size(), 1u);
    // A row reads as its columns joined by "|", here the kind and the address.
    EXPECT_EQ(w.rows(kRecipientList)[0], "Cc|carla@kesto.test");
    EXPECT_EQ(w.text(kRecipientEntry), "");
    type(w, kSubjectBox, "abc");
    // The counter adds subject and text, with a line break as two characters: 3 for "abc", and 2 +
    // 3 + 2 + 4 + 2 = 13 for the signature text.
    EXPECT_TRUE(spinUntil([&] { return w.text(kCounterBox) == std::to_string(3 + 13); }));

    // Alt+P with another identity appends its signature, automatic or not.
    type(w, kSenderBox, "lavoro");
    w.command(kCmdInsertSignature);
    // The second signature goes after the first and does not replace it, even though the sender
    // has changed.
    EXPECT_TRUE(spinUntil([&] { return w.text(kTextBox) == "\r\n-- \r\nAnna\r\n\r\nUfficio\r\n"; }));
}

TEST_F(Commands, TheChecksShowOneBoxAndATypedRecipientIsAdded) {
    OpenWindow w(app, fresh());
    w.command(kCmdSendNow);
    // All the findings share one box. The missing recipient is an error, so the box only informs
    // and has no closing question.
    ASSERT_TRUE(boxShown("Compilare il destinatario.\nL'oggetto non e' compilato.\n"));
    // The mask keeps the icon bits of the flags and drops the ones for the buttons.
    EXPECT_EQ(boxes.taken().back().flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(boxes.count(), 1u);

    // Warnings only: asked, and No sends nothing.
    type(w, kRecipientEntry, "carla");
    boxes.answer(IDNO);
    w.command(kCmdSendNow);
    ASSERT_TRUE(boxShown("'carla' non e' tra i possibili destinatari.\nL'oggetto non e' compilato.\n\nProseguire?"));
    EXPECT_EQ(boxes.taken().back().caption, "Conferma");
    // The row was added before the question and stays after the answer No.
    EXPECT_EQ(w.rows(kRecipientList), std::vector<std::string>({"A|carla"}));
    EXPECT_EQ(progressDialog(), nullptr);
}

TEST_F(Commands, AnImmediateSendRefusesABadPort) {
    OpenWindow w(app, fresh());
    compose(w);
    // Ports end at 65535. The refusal comes before any connection is tried, so no progress window
    // may appear.
    type(w, kProviderBox, "mail.host:99999");
    w.command(kCmdSendNow);
    ASSERT_TRUE(boxShown("Porta non valida: mail.host:99999."));
    EXPECT_EQ(boxes.taken().back().flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(progressDialog(), nullptr);
}

TEST_F(Commands, TheDeferredSendGoesIntoTheOutboxWithItsPrivateLines) {
    app.useOutbox();
    OpenWindow w(app, fresh());
    compose(w);
    // A deferred send stores the provider by its name in the message file, so a host typed by hand
    // is not enough.
    type(w, kProviderBox, "mail.host");
    w.command(kCmdSend);
    ASSERT_TRUE(boxShown("Per l'invio differito specificare un provider dall'elenco."));
    // Nothing may have been stored by the refused send; an empty read stands for that.
    EXPECT_EQ(readFile(app.dir.file("Uscita/1.eml")), "");

    type(w, kProviderBox, "Locale");
    w.command(kCmdSend);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }));
    const std::string stored = readFile(app.dir.file("Uscita/1.eml"));
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix: the private lines come first, in this order, ahead of the ordinary headers.
    EXPECT_EQ(stored.rfind("X-Kesto-Tmp-Provider: Locale\r\nX-Kesto-Tmp-SentFolder: Inviata\r\n"
                           "X-Kesto-Tmp-Bcc: nascosto@kesto.test\r\nX-Mailer: ", 0), 0u) << stored;
    EXPECT_NE(stored.find("\r\nTo: \"Bruno Bianchi\" <bruno@kesto.test>\r\n"), std::string::npos);
    EXPECT_NE(stored.find("\r\nFrom: \"Anna Rossi\" <anna@kesto.test>\r\n"), std::string::npos);
    // The hidden recipient is kept in the private line alone and gets no Bcc header.
    EXPECT_EQ(stored.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(stored.find("\r\n\r\nCiao\r\n.punto"), std::string::npos);
}

// Clicks queued while a send runs (a double click on "Invia", the title
// bar's close) reach the window only after it: they start no second send
// and ask nothing.
TEST_F(Commands, InputQueuedDuringASendIsNotActedOn) {
    app.useOutbox();
    {
        // In a scope of its own, so that this window is gone before the second one opens.
        OpenWindow w(app, fresh());
        compose(w);
        w.command(kCmdSend);
        w.command(kCmdSend);
        ASSERT_TRUE(spinUntil([&] { return w.closed(); }));
        EXPECT_NE(readFile(app.dir.file("Uscita/1.eml")), "");
        EXPECT_EQ(readFile(app.dir.file("Uscita/2.eml")), "");   // one copy only
    }
    // A server that never greets keeps the send waiting.
    int port = 0;
    // Closes the socket when the test ends, also when an assertion returns early. It is declared
    // before the window, so it stays open until the window has been destroyed.
    struct Listener {
        int fd;
        ~Listener() { if (fd >= 0) ::close(fd); }
    } silent{listenOnLoopback(&port)};
    ASSERT_GE(silent.fd, 0);
    OpenWindow w(app, fresh());
    compose(w);
    type(w, kProviderBox, "127.0.0.1:" + std::to_string(port));
    w.command(kCmdSendNow);
    QWidget* d = nullptr;
    // The connection can succeed, but the greeting never comes, so the send stays at this text
    // until it is cancelled.
    ASSERT_TRUE(spinUntil([&] { return (d = progressDialog()) && progressText(d) == "Connessione in corso..."; }));
    // Should the close ask after all, this answer lets the box return, and the count below reveals
    // it.
    boxes.answer(IDNO);
    w.w->post(WM_CLOSE, 0, 0);
    // Handled once a message posted after it is.
    w.w->post(kMsgSetRecipient, reinterpret_cast<uintptr_t>(new String("dopo@kesto.test")), 0);
    ASSERT_TRUE(spinUntil([&] { return w.text(kRecipientEntry) == "dopo@kesto.test"; }));
    ASSERT_EQ(boxes.count(), 0u);
    EXPECT_FALSE(w.closed());
    // Cancelling ends the send but keeps the window, with the message still in it.
    QTest::mouseClick(progressButton(d), Qt::LeftButton);
    EXPECT_TRUE(progressEndsWith("Invio annullato"));
    EXPECT_FALSE(w.closed());
}

TEST_F(Commands, SaveInPlaceRewritesTheMessageOrKeepsItWhole) {
    const std::string old = crlf({"From: bruno@kesto.test", "Subject: Vecchio", "", "testo"});
    writeFile(app.dir.file("Posta/7.eml"), old);
    FileStream* file = new FileStream;
    ASSERT_TRUE(file->open(String(app.dir.file("Posta/7.eml")), FileStream::ReadShared));
    // The test keeps the stream and the window gets the bare pointer. Declared before the window,
    // the stream is destroyed after it.
    std::unique_ptr<FileStream> owned(file);
    MessageWindowParams p;
    p.newMessage = false;
    p.source = file;
    p.sourceSize = static_cast<int64_t>(old.size());
    // Folder and file name tell the window which stored message it shows, and so what a save in
    // place has to rewrite.
    p.sourceFolder = "Posta";
    p.sourceFile = "7.eml";
    struct Saved : Observer {
        std::atomic<int> events{0};
        // Adds 1 only for cookie 1 with event 1; other notices add 0. The counter is atomic, so a
        // notice from another thread would be counted correctly.
        void onNotify(int32_t cookie, int32_t event, void*) override { events += cookie == 1 && event == 1; }
    } opener;
    p.opener = &opener;
    OpenWindow w(app, p);
    // The subject alone is not enough: while the progress window is up, the message is still being
    // loaded.
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "Vecchio" && !progressDialog(); }));
    // Makes the message longer than the 1024 bytes allowed below, so that writing it must fail.
    type(w, kSubjectBox, std::string(3000, 'N'));

    // A disk that takes no more: the stored message stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    w.command(kCmdSave);
    // The result is kept and asserted only after the limit is restored: a failing ASSERT returns
    // at once, and the small limit would then hit the writes of later tests in this process.
    const bool failed = progressEndsWith("Copia fallita");
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(failed);
    EXPECT_EQ(readFile(app.dir.file("Posta/7.eml")), old);
    EXPECT_FALSE(w.closed());
    // The opener must not hear of a save that failed; the one that succeeds below brings exactly
    // one notice.
    EXPECT_EQ(opener.events.load(), 0);

    type(w, kSubjectBox, "Nuovo");
    w.command(kCmdSave);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }));
    const std::string rewritten = readFile(app.dir.file("Posta/7.eml"));
    EXPECT_NE(rewritten.find("\r\nSubject: Nuovo\r\n"), std::string::npos) << rewritten;
    // The text the user left as it was stays as it stood (no charset, 8 bit).
    EXPECT_NE(rewritten.find("Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\ntesto\r\n"),
              std::string::npos) << rewritten;
    EXPECT_EQ(opener.events.load(), 1);
}

// A message opened from a file over one read from a folder is not that
// folder's message: "Salva" asks for a folder instead of writing over it.
TEST_F(Commands, AMessageOpenedFromAFileIsNotSavedOverTheFolderMessage) {
    const std::string old = crlf({"From: bruno@kesto.test", "Subject: Vecchio", "", "testo"});
    writeFile(app.dir.file("Posta/7.eml"), old);
    FileStream file;
    ASSERT_TRUE(file.open(String(app.dir.file("Posta/7.eml")), FileStream::ReadShared));
    MessageWindowParams p;
    p.newMessage = false;
    p.source = &file;
    // The parameters still name Posta/7.eml when the other file is opened, which is the state that
    // could lead a save to the wrong message.
    p.sourceSize = file.size();
    p.sourceFolder = "Posta";
    p.sourceFile = "7.eml";
    OpenWindow w(app, p);
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "Vecchio" && !progressDialog(); }));
    writeFile(app.dir.file("altro.eml"), crlf({"From: carla@kesto.test", "Subject: Altro", "", "altro testo"}));
    files.open = {app.dir.file("altro.eml")};
    w.command(kCmdOpenFile);
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "Altro" && !progressDialog(); }));
    w.command(kCmdSave);
    QWidget* ask = waitForWindow("Selezione cartella");
    ASSERT_NE(ask, nullptr);
    QTest::keyClick(ask, Qt::Key_Escape);
    // Waits until the folder window is gone, so that the stored file is compared after the
    // cancelled save has ended.
    spinUntil([] { return visibleWindow("Selezione cartella") == nullptr; });
    EXPECT_EQ(readFile(app.dir.file("Posta/7.eml")), old);
    EXPECT_FALSE(w.closed());
}

TEST_F(Commands, SendingAMessageReadFromTheOutboxRewritesIt) {
    app.useOutbox();
    // The same private lines, in the same order, that a deferred send writes, so the file looks
    // like one waiting in the outbox.
    const std::string stored = crlf({"X-Kesto-Tmp-Provider: Locale", "X-Kesto-Tmp-SentFolder: Inviata",
                                     "From: \"Anna Rossi\" <anna@kesto.test>", "To: bruno@kesto.test",
                                     "Subject: In attesa", "", "testo"});
    writeFile(app.dir.file("Uscita/3.eml"), stored);
    FileStream file;
    ASSERT_TRUE(file.open(String(app.dir.file("Uscita/3.eml")), FileStream::ReadShared));
    MessageWindowParams p;
    p.newMessage = false;
    p.source = &file;
    p.sourceSize = file.size();
    p.sourceFolder = "Uscita";
    p.sourceFile = "3.eml";
    OpenWindow w(app, p);
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "In attesa" && !progressDialog(); }));
    EXPECT_EQ(w.text(kProviderBox), "Locale");
    EXPECT_TRUE(w.checked(kKeepCopyBox));
    type(w, kSubjectBox, "Corretto");
    w.command(kCmdSend);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }));
    const std::string rewritten = readFile(app.dir.file("Uscita/3.eml"));
    EXPECT_NE(rewritten.find("\r\nSubject: Corretto\r\n"), std::string::npos) << rewritten;
    // The private lines are written anew at the top, so the rewritten message can still be sent
    // later through its provider.
    EXPECT_EQ(rewritten.rfind("X-Kesto-Tmp-Provider: Locale\r\n", 0), 0u);
    EXPECT_EQ(readFile(app.dir.file("Uscita/1.eml")), "");   // no second copy
}

TEST_F(Commands, OpeningAFileThatCannotBeRead) {
    MessageWindowParams p;
    p.newMessage = false;
    OpenWindow w(app, p);
    // This file is never created, so the choice succeeds and the opening fails.
    files.open = {app.dir.file("manca.eml")};
    w.command(kCmdOpenFile);
    ASSERT_TRUE(boxShown("Impossibile aprire il file."));
    EXPECT_EQ(boxes.taken().back().flags & 0xF0, MB_ICONERROR);
    // The failure shows twice: a box with the reason and the progress window with the outcome.
    EXPECT_TRUE(progressEndsWith("Apertura fallita"));
}

// An attachment is read when the message is written: a file gone by then
// stops the deferred send and the save with a box naming it, rather than
// sending an empty part in its place. One that cannot be opened at all is
// not listed.
TEST_F(Commands, AnAttachmentThatCannotBeOpenedStopsTheWriting) {
    app.useOutbox();
    const std::string gone = app.dir.file("nota \xC3\xA8.txt");
    writeFile(gone, "dati");
    // Two files are chosen at once. The missing one is refused with a box, and that must not keep
    // the other from being listed.
    files.open = {gone, app.dir.file("manca.txt")};
    OpenWindow w(app, fresh());
    compose(w);
    w.command(kCmdAttach);
    ASSERT_TRUE(boxShown("Impossibile aprire il file 'manca.txt'."));
    ASSERT_TRUE(spinUntil([&] { return w.rows(kAttachmentList).size() == 1; }));
    ::remove(gone.c_str());

    // The file name on disk is UTF-8, but the box text is Windows-1252: the two bytes C3 A8 become
    // the single byte E8.
    const std::string box = "Impossibile aprire il file 'nota \xE8.txt'.";
    w.command(kCmdSend);
    ASSERT_TRUE(progressEndsWith("Copia fallita"));
    EXPECT_TRUE(boxShown(box));
    EXPECT_EQ(readFile(app.dir.file("Uscita/1.eml")), "");
    EXPECT_FALSE(w.closed());

    files.save = app.dir.file("messaggio.eml");
    w.command(kCmdSaveToFile);
    ASSERT_TRUE(progressEndsWith("Salvataggio fallito"));
    // One box from attaching, one from the send and one from this save. The last two have the same
    // text, so only the count shows that the save brought its own.
    EXPECT_EQ(boxes.count(), 3u);
    EXPECT_EQ(boxes.taken().back().text, box);
    // A failed save must not leave a partial file under the chosen name.
    EXPECT_NE(::access(files.save.c_str(), F_OK), 0);
}

TEST_F(Commands, SaveToFileThatCannotBeCreated) {
    OpenWindow w(app, fresh());
    // The folder "manca" does not exist, so the file cannot be created in it.
    files.save = app.dir.file("manca/messaggio.eml");
    w.command(kCmdSaveToFile);
    ASSERT_TRUE(progressEndsWith("Salvataggio fallito"));
    EXPECT_TRUE(boxShown("Impossibile creare il file."));

    files.save = app.dir.file("messaggio.eml");
    compose(w);
    w.command(kCmdSaveToFile);
    ASSERT_TRUE(progressEndsWith("Salvataggio eseguito"));
    const std::string text = readFile(files.save);
    // The private lines belong to the outbox. A file saved for the user has none, although this
    // message has a hidden recipient.
    EXPECT_EQ(text.find("X-Kesto-Tmp-"), std::string::npos);
    EXPECT_NE(text.find("Content-Transfer-Encoding: 8bit"), std::string::npos);
}

TEST_F(Commands, ReplyToTheReplyToAddressAfterTheQuestion) {
    const std::string message = crlf({"From: Bruno <bruno@kesto.test>", "Reply-To: lista@kesto.test",
                                      "To: anna@kesto.test", "Subject: Gita", "", "si parte"});
    writeFile(app.dir.file("m.eml"), message);
    files.open = {app.dir.file("m.eml")};
    MessageWindowParams p;
    p.newMessage = false;
    OpenWindow w(app, p);
    w.command(kCmdOpenFile);
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "Gita" && !progressDialog(); }));
    // Loading a message does not count as a change; turning it into a reply does, as checked at
    // the end.
    EXPECT_FALSE(w.w->isModified());
    w.command(kCmdReply);
    // This question is a window with a check box, not one of the scripted boxes, so it is found by
    // its title and answered by hand.
    QWidget* ask = waitForWindow("Conferma");
    ASSERT_NE(ask, nullptr);
    for (QCheckBox* box : ask->findChildren<QCheckBox*>()) {
        EXPECT_EQ(fromQt(box->text()).str(), "&Rispondere a lista@kesto.test.");
        box->setChecked(true);
    }
    for (QLabel* l : ask->findChildren<QLabel*>()) {
        // Several labels may be present; only the one with this id carries the question.
        if (l->property("kestoId").toInt() == 1007) {
            EXPECT_EQ(fromQt(l->text()).str(), "Il mittente e' bruno. Rispondere?");
        }
    }
    for (QPushButton* b : ask->findChildren<QPushButton*>())
        if (b->property("kestoId").toInt() == 1) QTest::mouseClick(b, Qt::LeftButton);
    // The ticked box selects the reply-to mode, so the answer goes to the list's address instead
    // of the sender's.
    ASSERT_TRUE(spinUntil([&] { return w.w->mode() == kMessageModeReplyTo; }));
    EXPECT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "Re: Gita"; }));
    // The address is put into the entry and not yet into the list of recipients, which stays
    // empty.
    EXPECT_EQ(w.text(kRecipientEntry), "lista@kesto.test");
    EXPECT_EQ(w.text(kSenderBox), "anna");   // the one recipient that is ours
    EXPECT_TRUE(spinUntil([&] { return w.text(kTextBox) == ">>si parte\r\n\r\n-- \r\nAnna\r\n"; })) << w.text(kTextBox);
    EXPECT_TRUE(w.rows(kRecipientList).empty());
    EXPECT_TRUE(w.w->isModified());
}

TEST_F(Commands, ReplyToAllInPlaceLeavesOurOwnAddressOut) {
    writeFile(app.dir.file("m.eml"), crlf({"From: Bruno <bruno@kesto.test>", "To: anna@kesto.test",
                                          "Cc: carla@kesto.test", "Subject: Gita", "", "si parte"}));
    files.open = {app.dir.file("m.eml")};
    MessageWindowParams p;
    p.newMessage = false;
    OpenWindow w(app, p);
    w.command(kCmdOpenFile);
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "Gita" && !progressDialog(); }));
    // Before the reply the list shows the original's recipients, with "A" for To.
    EXPECT_EQ(w.rows(kRecipientList), std::vector<std::string>({"A|anna@kesto.test", "Cc|carla@kesto.test"}));
    w.command(kCmdReplyAll);
    // A reply to all names the author above the quote, which the plain reply does not do.
    const std::string quoted = "bruno ha scritto:\r\n>>si parte\r\n\r\n-- \r\nAnna\r\n";
    ASSERT_TRUE(spinUntil([&] { return w.text(kTextBox) == quoted; })) << w.text(kTextBox);
    // Our address is the sender now and leaves the list. The Cc keeps its kind, and the author
    // goes into the entry.
    EXPECT_EQ(w.rows(kRecipientList), std::vector<std::string>({"Cc|carla@kesto.test"}));
    EXPECT_EQ(w.text(kRecipientEntry), "bruno");
    EXPECT_EQ(w.text(kSenderBox), "anna");
    EXPECT_EQ(w.text(kDateBox), "");
}

TEST_F(Commands, ForwardInPlaceKeepsTheAttachments) {
    writeFile(app.dir.file("allegato.txt"), "dati");
    files.open = {app.dir.file("allegato.txt")};
    OpenWindow w(app, fresh());
    w.command(kCmdAttach);
    // Size in bytes, name and full path: "dati" has 4 bytes.
    const std::string row = "4|allegato.txt|" + app.dir.file("allegato.txt");
    ASSERT_TRUE(spinUntil([&] { return w.rows(kAttachmentList) == std::vector<std::string>{row}; }));
    addRecipient(w, "bruno", kAddToButton);
    // Already carries the forward prefix, so the subject must come out unchanged and not as "I: I:
    // tema".
    type(w, kSubjectBox, "I: tema");
    type(w, kTextBox, "corpo");
    w.command(kCmdForward);
    ASSERT_TRUE(spinUntil([&] { return w.w->mode() == kMessageModeForward; }));
    EXPECT_TRUE(spinUntil([&] { return w.rows(kRecipientList).empty(); }));
    EXPECT_EQ(w.text(kSubjectBox), "I: tema");
    // A fresh signature comes first, then the header built from the window's own fields, with the
    // short names written out as full addresses. The date is empty because this message was never
    // sent.
    const std::string forwarded = "\r\n-- \r\nAnna\r\n\r\n\r\n--- Messaggio originale ---\r\n"
                                  "Da: \"Anna Rossi\" <anna@kesto.test>\r\nA: \"Bruno Bianchi\" <bruno@kesto.test>\r\n"
                                  "Data: \r\nOggetto: I: tema\r\n---------------------------\r\ncorpo";
    EXPECT_TRUE(spinUntil([&] { return w.text(kTextBox) == forwarded; })) << w.text(kTextBox);
    EXPECT_EQ(w.rows(kAttachmentList).size(), 1u);
}

// A received file name is the sender's text: the save dialog starts on its
// last part only, never on a folder the name points to.
TEST_F(Commands, SavingAReceivedAttachmentOffersOnlyItsName) {
    // The offered name is what follows the last slash. ".." has no slash but names a folder, so
    // nothing is offered for it.
    const std::pair<const char*, const char*> cases[] = {
        {"../../.config/autostart/avvio.desktop", "avvio.desktop"},
        {"/home/anna/.profile", ".profile"},
        {"..", ""},
        {"lettera.pdf", "lettera.pdf"},
    };
    for (const auto& [name, offered] : cases) {
        SCOPED_TRACE(name);
        writeFile(app.dir.file("m.eml"),
                  crlf({"From: bruno@kesto.test", "Subject: Allegato", "MIME-Version: 1.0",
                        "Content-Type: multipart/mixed; boundary=\"B\"", "", "--B", "Content-Type: text/plain", "",
                        "vedi", "--B", std::string("Content-Type: application/octet-stream; name=\"") + name + "\"",
                        "Content-Transfer-Encoding: base64", "", "ZGF0aQ==", "--B--"}));
        files.open = {app.dir.file("m.eml")};
        // A value that no case expects. The empty string would not do, because it is the right
        // answer for "..", and the wait below could not tell it from a dialog not yet shown.
        files.presetSave = "(none)";
        MessageWindowParams p;
        p.newMessage = false;
        OpenWindow w(app, p);
        w.command(kCmdOpenFile);
        ASSERT_TRUE(spinUntil([&] {
            const std::vector<std::string> rows = w.rows(kAttachmentList);
            // The path is the last column, so a row ending in "|" has no file behind it yet.
            return rows.size() == 1 && rows[0].back() != '|' && !progressDialog();   // decoded into its file
        }));
        auto* view = w.child<QTreeView>(kAttachmentList);
        // The save acts on the current row, so one has to be selected first.
        view->setCurrentIndex(view->model()->index(0, 0));
        w.command(kCmdSaveAttachment);
        ASSERT_TRUE(spinUntil([&] { return files.presetSave != "(none)"; }));
        EXPECT_EQ(files.presetSave, offered);
    }
}

TEST_F(Commands, OpeningAnAttachmentWarnsFirst) {
    writeFile(app.dir.file("allegato.txt"), "dati");
    files.open = {app.dir.file("allegato.txt")};
    OpenWindow w(app, fresh());
    w.command(kCmdAttach);
    ASSERT_TRUE(spinUntil([&] { return w.rows(kAttachmentList).size() == 1; }));
    auto* view = w.child<QTreeView>(kAttachmentList);
    view->setCurrentIndex(view->model()->index(0, 0));
    // No is set beforehand, so the command stops at the warning and the file is not opened.
    boxes.answer(IDNO);
    w.command(kCmdOpenAttachment);
    ASSERT_TRUE(spinUntil([&] { return boxes.count() == 1; }));
    const ScriptedBoxes::Box box = boxes.taken().back();
    // F2 is the accented o as a single Windows-1252 byte.
    EXPECT_EQ(box.text, "L'apertura di un file pu\xF2 causare un'infezione da virus. Continuare?");
    EXPECT_EQ(box.caption, "Avviso");
    EXPECT_EQ(box.flags, static_cast<uint32_t>(MB_ICONWARNING | MB_YESNO));
}

TEST_F(Commands, ClosingAsksOnlyAfterChanges) {
    {
        MessageWindowParams p;
        // Shows an existing message, here without any source; nothing was changed, so it closes
        // unasked.
        p.newMessage = false;
        OpenWindow w(app, p);
        w.w->post(WM_CLOSE, 0, 0);
        ASSERT_TRUE(spinUntil([&] { return w.closed(); }));
        EXPECT_EQ(boxes.count(), 0u);
    }
    // A new message counts as changed from the start, although nothing has been typed.
    OpenWindow w(app, fresh());
    boxes.answer(IDCANCEL);
    w.w->post(WM_CLOSE, 0, 0);
    ASSERT_TRUE(boxShown("Salvare le modifiche apportate al messaggio?"));
    // That something does not happen cannot be waited for, so the loop gets 50 ms in which a wrong
    // close would show.
    spinFor(50);
    EXPECT_FALSE(w.closed());
    boxes.answer(IDNO);
    w.w->post(WM_CLOSE, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }));
}

// The preview draws its pages into a PDF file instead of a window.
class PdfPreview : public print::PrintDialogs {
public:
    // Takes over the program's print dialogs for as long as the object lives. The destructor puts
    // null back, so later tests do not reach a destroyed object.
    explicit PdfPreview(std::string path) : path_(std::move(path)) { print::setPrintDialogs(this); }
    ~PdfPreview() override { print::setPrintDialogs(nullptr); }
    // Declines, so that nothing is sent to a real printer.
    void choosePrinter(QWidget*, QPrinter&, std::function<void(bool)> done) override { done(false); }
    void preview(QWidget*, QPrinter& printer, std::function<void(QPrinter&)> paint,
                 std::function<void(bool)> done) override {
        // Format and file name have to be set before painting starts, as the painter opens its
        // output then.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path_));
        paint(printer);
        // Raised after paint has returned, so whoever sees 1 finds the pages drawn.
        ++shown;
        done(true);
    }
    std::atomic<int> shown{0};

private:
    std::string path_;
};

TEST_F(Commands, ThePrintPreviewShowsTheHeaderAndTheText) {
    const std::string pdf = app.dir.file("anteprima.pdf");
    // Declared before the window, so the dialogs stay in place until the window is destroyed.
    PdfPreview preview(pdf);
    OpenWindow w(app, fresh());
    addRecipient(w, "bruno", kAddToButton);
    addRecipient(w, "c@kesto.test", kAddCcButton);
    type(w, kSubjectBox, "Gita al lago");
    // The tags and the ampersand must appear in print as typed: taken as markup, they would vanish
    // from the extracted text.
    type(w, kTextBox, "prima riga\r\nseconda <b>& ultima</b>");
    w.command(kCmdPrintPreview);
    ASSERT_TRUE(spinUntil([&] { return preview.shown == 1; }));
    const std::string txt = app.dir.file("anteprima.txt");
    // Needs the pdftotext tool on the machine; a missing tool gives a non-zero status and fails
    // the test here.
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
    const std::string text = readFile(txt);
    // Each piece is looked for on its own, since the spacing between labels and values depends on
    // the page layout.
    for (const char* expected : {"Da:", "\"Anna Rossi\" <anna@kesto.test>", "Bruno Bianchi", "CC:", "c@kesto.test",
                                 "Oggetto:", "Gita al lago", "prima riga", "seconda <b>& ultima</b>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace
