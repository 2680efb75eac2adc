// The main window on real widgets (offscreen) inside the real Application:
// the list, sorting, the read commands, the outbox commands with their
// boxes, Exit and the session's end, the timer skipping a mailbox whose
// window is open, and stopping a check stuck on a silent server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include "base/Subject.h"
#include "app/InstanceChannel.h"
#include "engine/MailboxAccess.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "windows/MessageWindowOpener.h"
#include "windows/main/MainWindowMessages.h"
#include "windows/main/RowTexts.h"

namespace {

Provider* addProvider(Configuration& c, int popPort) {
    auto* p = new Provider;
    p->setProviderName("locale");
    p->pop3 = {true, "127.0.0.1", popPort, false, "", ""};
    p->nntp = {true, "127.0.0.1", 1, false, "", ""};
    c.addProvider(p);
    return p;
}

Mailbox* addFolder(Configuration& c, const char* name, int32_t lastTotal, int32_t newCount, int32_t interval = 0) {
    auto* m = new Mailbox;
    m->setFolder(name, false);
    m->lastTotal = lastTotal;
    m->setNewCount(newCount);
    m->checkInterval = interval;
    c.addMailbox(m);
    return m;
}

// The full set of a user's list: a POP3 mailbox, a newsgroup, four folders
// and one mailbox that is switched off.
void fillUsualList(Configuration& c, int popPort = 1) {
    c.updateAllAtStart = false;
    Provider* p = addProvider(c, popPort);
    auto* pop = new Mailbox;
    pop->setPop("Posta", p, 300, "u", "x", true, true, false, false, "", 0);
    pop->lastTotal = 12;
    pop->setNewCount(3);
    c.addMailbox(pop);
    auto* news = new Mailbox;
    news->setNntp("it.comp.lang", p, 0, "it.comp.lang", false, true, false, false, "");
    news->lastTotal = 150;
    news->setNewCount(20);
    c.addMailbox(news);
    c.mainFolder = addFolder(c, "Posta ricevuta", 40, 0);
    c.outboxFolder = addFolder(c, "Posta in uscita", 2, 0);
    c.sentFolder = addFolder(c, "Posta inviata", 7, 0);
    c.trashFolder = addFolder(c, "Cestino", -1, 0);
    Mailbox* off = addFolder(c, "Spenta", 1, 0);
    off->active = false;
}

void command(RunningApp& app, int id) {
    app.main().post(WM_COMMAND, makeCommandParam(id, 0), 0);
    app.settle();
}

// Presses a button of the next window with this title once it shows
// (inside the modal run that shows it).
void pressWhenShown(const QString& title, const QString& button) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, title, button] {
        QWidget* w = visibleWindow(title);
        if (!w) return;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == button) {
                timer->stop();
                timer->deleteLater();
                b->click();
                return;
            }
    });
    timer->start(10);
}

std::vector<std::string> column(MainWindow& main, int c) {
    std::vector<std::string> texts;
    for (int row = 0; row < main.list().count(); ++row) texts.push_back(main.list().getItemText(row, c).str());
    return texts;
}

// Runs the program's loop until Exit quits it (0); 99 when it has not
// within limitMs. The time limit goes with the call, so that it never fires
// into a later test's program.
int runUntilExit(RunningApp& app, int limitMs) {
    QObject limit;
    QTimer::singleShot(limitMs, &limit, [&] { app.app->post(WM_QUIT, 99, 0); });
    return app.app->exec();
}

class RegistryWatch : public Observer {
public:
    void onNotify(int32_t, int32_t event, void* data) override {
        if (event == 1) wanted.push_back(static_cast<MailboxAccess*>(data));
    }
    std::vector<MailboxAccess*> wanted;
};

}  // namespace

TEST(MainWindow, ListsEnabledMailboxesWithCountsStateAndKindIcons) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) { fillUsualList(c); });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    EXPECT_EQ(column(main, 0), (std::vector<std::string>{"Posta", "it.comp.lang", "Posta ricevuta", "Posta in uscita",
                                                         "Posta inviata", "Cestino"}));
    EXPECT_EQ(column(main, 1), (std::vector<std::string>{"12 (3)", "150 (20)", "40", "2", "7", ""}));
    EXPECT_EQ(column(main, 2),
              (std::vector<std::string>{"3 da leggere", "20 da leggere", "40 presenti", "2 da inviare", "7 presenti", ""}));
    std::vector<int> icons;
    for (int row = 0; row < main.list().count(); ++row) icons.push_back(main.list().getItemImage(row, 0));
    EXPECT_EQ(icons, (std::vector<int>{RowIcon::Pop, RowIcon::News, RowIcon::MainFolder, RowIcon::Outbox, RowIcon::Sent,
                                       RowIcon::Trash}));
    EXPECT_EQ(main.widget()->window()->windowTitle(), "Ostravelia Kesto");
    // Every folder has its directory.
    EXPECT_EQ(::access(dirs.data.file("Kesto.Folders/Posta inviata").c_str(), F_OK), 0);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST(MainWindow, SortsByKindThenNameByLeadingNumberAndByText) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) {
        fillUsualList(c);
        addFolder(c, "Archivio", 3, 0);
    });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    main.list().sortBy(0, 1);
    EXPECT_EQ(column(main, 0), (std::vector<std::string>{"Posta", "Posta ricevuta", "Posta in uscita", "Archivio",
                                                         "Posta inviata", "Cestino", "it.comp.lang"}));
    main.list().sortBy(1, 2);
    EXPECT_EQ(column(main, 1), (std::vector<std::string>{"150 (20)", "40", "12 (3)", "7", "3", "2", ""}));
    main.list().sortBy(2, 1);
    EXPECT_EQ(column(main, 2).back(), "7 presenti");
    // The rows keep their mailboxes through the sort.
    const int row = main.list().findByText(0, "Archivio");
    main.list().selectItem(row);
    EXPECT_EQ(main.access(main.list().selectedNumber())->name(), "Archivio");
}

TEST(MainWindow, ReadAllReadLastAndMarkReadSetTheNewCountAndCallTheWindow) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) {
        c.updateAllAtStart = false;
        addFolder(c, "Archivio", 40, 5);
    });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    MailboxAccess* a = main.access(0);
    // Its window is open: the commands bring that window forward.
    ASSERT_EQ(a->connect(), 0);
    RegistryWatch watch;
    app.app->windowRegistry().attach(&watch, 1);
    main.list().selectItem(0);

    command(app, MainCommand::MarkRead);
    EXPECT_EQ(a->newCount(), 0);
    EXPECT_EQ(main.list().getItemText(0, 1), "40");
    EXPECT_TRUE(watch.wanted.empty());

    pressWhenShown("Richiesta", "OK");   // "Numero ultimi messaggi da leggere", 100
    command(app, MainCommand::ReadLast);
    EXPECT_EQ(a->newCount(), 40);        // not more than there are
    EXPECT_EQ(main.list().getItemText(0, 1), "40 (40)");

    a->setNewCount(1);
    command(app, MainCommand::ReadAll);
    EXPECT_EQ(a->newCount(), 40);
    EXPECT_EQ(watch.wanted, (std::vector<MailboxAccess*>{a, a}));
    a->disconnect();
    app.app->windowRegistry().detach(&watch);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST(MainWindow, OutboxCommandsAndTheirBoxes) {
    struct Case {
        const char* name;
        bool outbox;
        int32_t messages;
        bool windowOpen;
        int command;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"no outbox", false, 0, false, MainCommand::SendOutbox,
         {"Nessuna cartella e' configurata come \"posta in uscita\""}},
        {"empty outbox, send: nothing", true, 0, false, MainCommand::SendOutbox, {}},
        {"empty outbox, other provider", true, 0, false, MainCommand::SendOutboxWithProvider,
         {"Nessun messaggio da inviare."}},
        {"outbox window open", true, 2, true, MainCommand::SendOutbox, {"Il server e' in uso."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppDirs dirs;
        dirs.writeConfiguration([&](Configuration& config) {
            config.updateAllAtStart = false;
            Mailbox* m = addFolder(config, "Posta in uscita", c.messages, 0);
            if (c.outbox) config.outboxFolder = m;
        });
        ScriptedBoxes boxes;
        RunningApp app(dirs);
        ASSERT_TRUE(app.started);
        if (c.windowOpen) { ASSERT_EQ(app.main().access(0)->connect(), 0); }
        command(app, c.command);
        EXPECT_EQ(boxes.texts(), c.boxes);
        for (const AppBox& b : boxes.shown()) {
            EXPECT_EQ(b.caption, "");
            EXPECT_EQ(b.flags, MB_ICONERROR);
        }
        if (c.windowOpen) app.main().access(0)->disconnect();
    }
}

TEST(MainWindow, SendingWithAnotherProviderAsksFirstAndStopsOnNo) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) {
        c.updateAllAtStart = false;
        c.outboxFolder = addFolder(c, "Posta in uscita", 2, 0);
    });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    pressWhenShown("Conferma", "&No");
    command(app, MainCommand::SendOutboxWithProvider);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(app.main().list().getItemText(0, 2), "2 da inviare");   // nothing was started
}

TEST(MainWindow, ExitAsksAboutWaitingMessagesAndTheSessionsEndDoesNot) {
    for (bool sessionEnd : {false, true}) {
        SCOPED_TRACE(sessionEnd ? "session end" : "Esci");
        AppDirs dirs;
        dirs.writeConfiguration([](Configuration& c) {
            c.updateAllAtStart = false;
            c.outboxFolder = addFolder(c, "Posta in uscita", 2, 0, 600);
        });
        ScriptedBoxes boxes;
        RunningApp app(dirs);
        ASSERT_TRUE(app.started);
        MainWindow& main = app.main();
        const std::string before = readBytes(dirs.cfg());
        main.access(0)->setNewCount(1);   // a change Exit must save
        if (!sessionEnd) {
            boxes.answer(IDNO);
            command(app, MainCommand::Exit);
            ASSERT_EQ(boxes.texts(), (std::vector<std::string>{"Ci sono messaggi da inviare. Uscire comunque?"}));
            EXPECT_EQ(boxes.shown()[0].caption, "Avviso");
            EXPECT_EQ(boxes.shown()[0].flags, MB_ICONQUESTION | MB_YESNO);
            EXPECT_TRUE(main.schedule().isRunning());   // a cancelled Exit keeps checking
            EXPECT_EQ(readBytes(dirs.cfg()), before);
            boxes.answer(IDYES);
            main.post(WM_COMMAND, makeCommandParam(MainCommand::Exit, 0), 0);
        } else {
            main.post(WM_ENDSESSION, 1, 0);
        }
        EXPECT_EQ(runUntilExit(app, 5000), 0);
        EXPECT_EQ(boxes.texts().size(), sessionEnd ? 0u : 2u);
        Configuration saved;
        ASSERT_TRUE(saved.loadConfiguration(String(dirs.cfg())));
        EXPECT_EQ(saved.mailbox(0)->newCount(), 1);
    }
}

namespace {
// The visible message window whose subject line reads this.
QWidget* messageWindow(const QString& subject) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->text() == subject) return w;
    }
    return nullptr;
}

bool showsText(QWidget* window, const QString& text) {
    for (QPlainTextEdit* e : window->findChildren<QPlainTextEdit*>())
        if (e->toPlainText().contains(text)) return true;
    return false;
}

// The files of a folder's directory that hold this text.
int filesHolding(const std::string& directory, const std::string& text) {
    int n = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        n += readBytes(entry.path().string()).find(text) != std::string::npos;
    return n;
}

const char* const kSaveQuestion = "Salvare le modifiche apportate al messaggio?";
}  // namespace

// Exit asks every message window with changes its own close question before
// anything stops: No closes that window, Cancel (or a Yes whose folder
// choice is cancelled) keeps it open with its text and cancels the Exit, and
// Yes saves it into the chosen folder; a message shown for reading is asked
// nothing. The program ends once every window has answered.
TEST(MainWindow, ExitAsksTheChangedMessageWindowsToCloseFirst) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) {
        c.updateAllAtStart = false;
        c.mainFolder = addFolder(c, "Posta ricevuta", 0, 0, 600);
    });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    const std::string read = dirs.data.file("letto.eml");
    writeBytes(read, "From: carla@esempio.it\r\nSubject: Da leggere\r\n\r\nVerbale.\r\n");
    app.app->carryOut({InstanceRequest::Mailto, "mailto:anna@esempio.it?subject=Bozza%20uno&body=Testo%20uno"});
    ASSERT_TRUE(spinUntil([&] { return messageWindow("Bozza uno") != nullptr; }, 20000));
    app.app->carryOut({InstanceRequest::Mailto, "mailto:bruno@esempio.it?subject=Bozza%20due&body=Testo%20due"});
    ASSERT_TRUE(spinUntil([&] { return messageWindow("Bozza due") != nullptr; }, 20000));
    app.app->carryOut({InstanceRequest::Open, read});
    ASSERT_TRUE(spinUntil([&] { return messageWindow("Da leggere") != nullptr; }, 20000));
    ASSERT_TRUE(spinUntil([&] { return showsText(messageWindow("Bozza due"), "Testo due"); }, 5000));
    ASSERT_EQ(openMessageWindowCount(), 3);

    // The first window: No; the second: Cancel.
    boxes.answer(IDNO);
    boxes.answer(IDCANCEL);
    command(app, MainCommand::Exit);
    ASSERT_TRUE(spinUntil([&] { return boxes.shown().size() == 2 && messageWindow("Bozza uno") == nullptr; }, 5000));
    for (const AppBox& box : boxes.shown()) {
        EXPECT_EQ(box.text, kSaveQuestion);
        EXPECT_EQ(box.caption, "Avviso");
        EXPECT_EQ(box.flags, MB_ICONWARNING | MB_YESNOCANCEL);
    }
    ASSERT_NE(messageWindow("Bozza due"), nullptr);
    EXPECT_TRUE(showsText(messageWindow("Bozza due"), "Testo due"));
    EXPECT_NE(messageWindow("Da leggere"), nullptr);
    EXPECT_TRUE(spinUntil([&] { return openMessageWindowCount() == 2; }, 5000));
    EXPECT_TRUE(main.schedule().isRunning());   // the program goes on

    // Yes, then the folder choice cancelled: nothing saved, the Exit cancelled.
    boxes.clear();
    boxes.answer(IDYES);
    pressWhenShown("Selezione cartella", "Annulla");
    command(app, MainCommand::Exit);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kSaveQuestion});
    spinFor(50);
    EXPECT_NE(messageWindow("Bozza due"), nullptr);
    EXPECT_TRUE(main.schedule().isRunning());

    // Yes and a folder: saved there, and the program ends.
    boxes.clear();
    boxes.answer(IDYES);
    pressWhenShown("Selezione cartella", "OK");
    main.post(WM_COMMAND, makeCommandParam(MainCommand::Exit, 0), 0);
    EXPECT_EQ(runUntilExit(app, 10000), 0);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kSaveQuestion});
    EXPECT_EQ(filesHolding(dirs.data.file("Kesto.Folders/Posta ricevuta"), "Testo due"), 1);
    EXPECT_EQ(filesHolding(dirs.data.file("Kesto.Folders/Posta ricevuta"), "Testo uno"), 0);
    app.app->shutDown();
    EXPECT_EQ(openMessageWindowCount(), 0);
}

// The desktop session's end waits on nobody: a message being written gets
// no question, and the program ends.
TEST(MainWindow, TheSessionsEndAsksTheMessageWindowsNothing) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) { c.updateAllAtStart = false; });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    app.app->carryOut({InstanceRequest::Mailto, "mailto:anna@esempio.it?subject=Bozza&body=Testo"});
    ASSERT_TRUE(spinUntil([&] { return messageWindow("Bozza") != nullptr; }, 20000));
    app.main().post(WM_ENDSESSION, 1, 0);
    EXPECT_EQ(runUntilExit(app, 5000), 0);
    EXPECT_TRUE(boxes.texts().empty());
}

// The signatures are saved with the configuration after their window:
// a failed save is told, and what was edited stays for the next save.
TEST(MainWindow, AFailedSaveAfterTheSignaturesWindowIsTold) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) { c.updateAllAtStart = false; });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    auto* s = new Signature;
    s->alias = "Casa";
    s->email = "anna@casa.it";
    app.config().addSignature(s);   // as edited in the window
    // Kesto.cfg cannot be replaced: a directory with something in it.
    const std::string cfg = dirs.cfg();
    ASSERT_EQ(::rename(cfg.c_str(), (cfg + ".old").c_str()), 0);
    ASSERT_EQ(::mkdir(cfg.c_str(), 0700), 0);
    writeBytes(cfg + "/x", "x");
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (QWidget* w = visibleWindow("Firme")) {
            timer->stop();
            timer->deleteLater();
            w->close();
        }
    });
    timer->start(10);
    command(app, MainCommand::Signatures);
    ASSERT_TRUE(spinUntil([&] { return !boxes.texts().empty(); }));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Errore durante il salvataggio della configurazione.");
    EXPECT_EQ(boxes.shown()[0].flags & MB_ICONERROR, MB_ICONERROR);

    // Once the file can be written again, the next save keeps the signature.
    ::unlink((cfg + "/x").c_str());
    ::rmdir(cfg.c_str());
    ASSERT_TRUE(app.app->saveConfiguration());
    Configuration saved;
    ASSERT_TRUE(saved.loadConfiguration(String(cfg)));
    ASSERT_NE(saved.findSignature("Casa"), nullptr);
}

TEST(MainWindow, TimerSkipsAMailboxWhoseWindowIsOpenAndChecksItLater) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) {
        c.updateAllAtStart = false;
        addFolder(c, "Archivio", -1, 0, 60);
    });
    ::mkdir(dirs.data.file("Kesto.Folders").c_str(), 0700);
    ::mkdir(dirs.data.file("Kesto.Folders/Archivio").c_str(), 0700);
    for (const char* f : {"1.eml", "2.eml", "3.eml"})
        writeBytes(dirs.data.file(std::string("Kesto.Folders/Archivio/") + f), "Subject: x\r\n\r\ny\r\n");
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    EXPECT_EQ(main.schedule().period(), 60);
    MailboxAccess* a = main.access(0);
    ASSERT_EQ(a->connect(), 0);
    main.post(WM_TIMER, MainWindow::kCheckTimer, 0);
    app.settle();
    ASSERT_TRUE(spinUntil([&] { return !main.agent(0)->isRunning() && main.runningChecks() == 0; }));
    EXPECT_EQ(a->lastCount(), -1);
    EXPECT_EQ(a->countdown, 60);   // rescheduled all the same
    a->disconnect();
    main.post(WM_TIMER, MainWindow::kCheckTimer, 0);
    EXPECT_TRUE(spinUntil([&] { return a->lastCount() == 3; }));
    EXPECT_TRUE(spinUntil([&] { return main.list().getItemText(0, 1) == "3"; }));
}

TEST(MainWindow, StopEndsACheckStuckOnASilentServer) {
    int port = 0;
    const int listener = listenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    AppDirs dirs;
    dirs.writeConfiguration([&](Configuration& c) {
        c.updateAllAtStart = false;
        Provider* p = addProvider(c, port);
        auto* pop = new Mailbox;
        pop->setPop("Muta", p, 0, "u", "x", true, true, false, false, "", 0);
        c.addMailbox(pop);
    });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    main.list().selectItem(0);
    command(app, MainCommand::UpdateSelected);
    // The server takes the connection and says nothing. (The GUI thread
    // keeps serving the agent meanwhile: it never blocks in accept.)
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    int accepted = -1;
    ASSERT_TRUE(spinUntil([&] { return (accepted = ::accept(listener, nullptr, nullptr)) >= 0; }));
    ASSERT_TRUE(spinUntil([&] { return main.runningChecks() == 1; }));
    ASSERT_TRUE(main.agent(0)->isRunning());
    command(app, MainCommand::StopAll);
    EXPECT_TRUE(spinUntil([&] { return !main.agent(0)->isRunning() && main.runningChecks() == 0; }, 3000));
    EXPECT_EQ(main.access(0)->lastCount(), -1);
    EXPECT_TRUE(boxes.texts().empty());
    ::close(accepted);
    ::close(listener);
}
