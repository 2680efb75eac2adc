// The check agents against the real Dovecot and INN: the new count across
// checks with messages delivered between them, and what each kind announces
// (tones, the run file, the question, the tray's blinking).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <mutex>
#include <set>
#include "engine/MailboxAccess.h"
#include "engine/NntpAccess.h"
#include "net/NntpClient.h"
#include "tests/app/AppTestSupport.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/support/TestServers.h"
#include "ui/Alerts.h"
#include "ui/FileRunner.h"

namespace {

// Takes the place of the tone player for its lifetime: each tone is counted and none is sounded.
class CountingTones : public TonePlayer {
public:
    CountingTones() { setTonePlayer(this); }
    ~CountingTones() override { setTonePlayer(nullptr); }
    void playTone(int frequency, int) override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++count_;
        first_ = first_ ? first_ : frequency;
    }
    // Reading also resets the count, so each check's tones are counted apart from those of the
    // check before.
    int take() {
        std::lock_guard<std::mutex> hold(mutex_);
        int c = count_;
        count_ = 0;
        return c;
    }

private:
    std::mutex mutex_;
    int count_ = 0;
    int first_ = 0;
};

// Every new-mail question that shows, by its text.
class QuestionWatch {
public:
    // Looks through the top-level windows on a timer, so questions are noted while the test waits
    // in its own event loop and need no answer from it.
    QuestionWatch() {
        initializeAppTests();   // a timer needs the application's event loop
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || seen_.count(w)) continue;
                for (QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>())
                    if (e->toPlainText().startsWith("C'e' posta su")) {
                        // Marked as seen only once the text matches: a window still hidden or not
                        // yet filled is looked at again on the next tick, and a noted question is
                        // not added twice.
                        seen_.insert(w);
                        texts.push_back(e->toPlainText().toStdString());
                    }
            }
        });
        // Shorter than the 5 ms question tick the tests set, so that a question running out
        // quickly is still caught.
        timer_.start(2);
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
    std::set<QWidget*> seen_;
};

// A line counts once its newline is there; a rest without one is dropped, so "a\nb" gives just
// "a".
std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = readBytes(path), line;
    for (char c : all) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

std::string message(int n) {
    return "From: mittente@kesto.test\r\nTo: appuser@kesto.test\r\nSubject: Prova " + std::to_string(n) +
           "\r\n\r\nCorpo\r\n";
}

// Posts over a connection of its own, apart from the program's. True means the server took the
// whole article; a refusal at any step gives false.
bool postArticle(const std::string& subject) {
    const TestServers& servers = TestServers::get();
    NntpClient client;
    client.setPrintTrace(false);
    client.setUp("n", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
    if (client.connect() != 0 || client.post() != 0) return false;
    // The empty string is the blank line that ends the headers; without it the text would be read
    // as a header.
    for (const std::string& line : {std::string("From: app@kesto.test"), std::string("Newsgroups: local.app"),
                                    "Subject: " + subject, std::string(""), std::string("Testo")})
        if (!client.postLine(line)) return false;
    const bool ok = client.endPost() == 0;
    client.quit();
    return ok;
}

// -1 when the server or the group cannot be reached, so callers can tell that from a group whose
// last number is 0.
int32_t lastArticle() {
    const TestServers& servers = TestServers::get();
    NntpClient client;
    client.setPrintTrace(false);
    client.setUp("n", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
    if (client.connect() != 0 || client.selectGroup("local.app") != 0) return -1;
    const int32_t last = client.lastArticle();
    client.quit();
    return last;
}

// Replaces the file opener with a script that appends its argument to run.log, so each file the
// program opens leaves one line there. `dirs` must stay declared before `runLog`, whose path is
// taken from it.
struct Announcing {
    AppDirs dirs;
    std::string runLog = dirs.program.file("run.log");
    Announcing() {
        const std::string opener = dirs.program.file("opener.sh");
        writeBytes(opener, "#!/bin/sh\necho \"$1\" >> '" + runLog + "'\n");
        ::chmod(opener.c_str(), 0700);
        setFileOpener(String(opener));
    }
    ~Announcing() { setFileOpener("xdg-open"); }
};

// Runs one check to its end. A failed ASSERT here leaves this function but not the test, which
// goes on to its own expectations.
void check(MainWindow& main, int32_t number) {
    MailboxAccess* a = main.access(number);
    ASSERT_TRUE(main.agent(number)->startCheck(true));
    ASSERT_TRUE(spinUntil([&] { return !main.agent(number)->isRunning(); }, 20000));
    // The agent can stop before the main window has counted the check as finished, so that is
    // waited for as well.
    spinUntil([&] { return main.runningChecks() == 0; }, 2000);
    (void)a;
}

}  // namespace

// Follows one mailbox through three checks: 7 remembered but 4 present gives 4 new, the same 4
// again stay at 4, and two more deliveries make 4 + 2 = 6. Question and run file come on the first
// and third check, tones on the second too.
TEST(AgentOnServers, Pop3NewCountAcrossChecksWithTonesRunFileAndQuestion) {
    EngineMaildir maildir("appuser");
    // The mailbox is on a real server and may hold messages from before; the counts below need
    // exactly these four.
    maildir.clear();
    for (int i = 1; i <= 4; ++i) maildir.add(message(i));
    Announcing env;
    env.dirs.writeConfiguration([&](Configuration& c) {
        // No check at the start, so the first one is the one the test runs and measures.
        c.updateAllAtStart = false;
        c.mailBeeps = 2;
        c.runOnMail = true;
        c.mailRunFile = "/suoni/posta.ogg";
        auto* p = new Provider;
        p->setProviderName("locale");
        p->pop3 = {true, String(maildir.host()), maildir.port(), false, "", ""};
        c.addProvider(p);
        auto* m = new Mailbox;
        m->setPop("Posta", p, 300, String(maildir.user()), String(maildir.password()), true, true, false, false, "", 0);
        m->setNewCount(7);   // remembered from another time
        c.addMailbox(m);
    });
    // Built before the program so that they are in place when it starts, and destroyed after it.
    ScriptedBoxes boxes;
    CountingTones tones;
    QuestionWatch questions;
    RunningApp app(env.dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    main.setQuestionTickMs(5);   // the ten-second question runs out at once
    main.hide();                 // not in front: the tray blinks
    MailboxAccess* a = main.access(0);

    check(main, 0);
    EXPECT_EQ(a->lastCount(), 4);
    EXPECT_EQ(a->newCount(), 4);   // not 7: there are only 4
    // Two beeps of five tones each; the news test, set to one beep, expects 5.
    EXPECT_EQ(tones.take(), 2 * 5);
    EXPECT_EQ(linesOf(env.runLog), (std::vector<std::string>{"/suoni/posta.ogg"}));
    EXPECT_EQ(questions.texts, (std::vector<std::string>{"C'e' posta su Posta. Vuoi vederla adesso?"}));
    EXPECT_TRUE(main.tray().isRunning());   // the window is not in front: the tray blinks
    EXPECT_TRUE(spinUntil([&] { return main.list().getItemText(0, 1) == "4 (4)"; }));
    EXPECT_EQ(main.list().getItemText(0, 2), "4 da leggere");

    // The same four again: the tones, but no second question or file.
    check(main, 0);
    EXPECT_EQ(a->newCount(), 4);
    EXPECT_EQ(tones.take(), 2 * 5);
    EXPECT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(linesOf(env.runLog).size(), 1u);

    // Two delivered meanwhile.
    maildir.add(message(5));
    maildir.add(message(6));
    check(main, 0);
    EXPECT_EQ(a->lastCount(), 6);
    EXPECT_EQ(a->newCount(), 6);
    EXPECT_EQ(questions.texts.size(), 2u);
    EXPECT_EQ(linesOf(env.runLog).size(), 2u);
    // The question ran out as "Annulla": no mailbox window was asked for.
    app.settle();
    EXPECT_EQ(main.list().getItemText(0, 2), "6 da leggere");

    // Loaded afresh from the file, which shows that the counts reached the disk and not just the
    // running program.
    Configuration saved;
    ASSERT_TRUE(saved.loadConfiguration(String(env.dirs.cfg())));
    EXPECT_EQ(saved.mailbox(0)->lastTotal, 6);
    EXPECT_EQ(saved.mailbox(0)->newCount(), 6);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST(AgentOnServers, NewsgroupAnnouncesWithNewsTonesOnceAndNeverAsks) {
    const TestServers& servers = TestServers::get();
    // The group keeps its articles between runs, so the test counts from the last number it finds
    // and expects no fixed total.
    int32_t before = lastArticle();
    ASSERT_GE(before, 0);
    // An empty group gets one article first, so that the remembered position below is that of a
    // real article.
    if (before == 0) {
        ASSERT_TRUE(postArticle("Primo"));
        before = lastArticle();
    }
    Announcing env;
    env.dirs.writeConfiguration([&](Configuration& c) {
        c.updateAllAtStart = false;
        c.newsBeeps = 1;
        c.runOnNews = true;
        c.newsRunFile = "/suoni/news.ogg";
        auto* p = new Provider;
        p->setProviderName("locale");
        p->nntp = {true, String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", ""};
        c.addProvider(p);
        auto* m = new Mailbox;
        m->setNntp("local.app", p, 600, "local.app", true, true, false, false, "");
        // The new count is measured from here: with 8 as the last number, the two articles posted
        // next become 9 and 10, and 2 are new.
        m->lastTotal = before;
        c.addMailbox(m);
    });
    ASSERT_TRUE(postArticle("Secondo"));
    ASSERT_TRUE(postArticle("Terzo"));
    ScriptedBoxes boxes;
    CountingTones tones;
    QuestionWatch questions;
    RunningApp app(env.dirs);
    ASSERT_TRUE(app.started);
    MainWindow& main = app.main();
    main.setQuestionTickMs(5);
    // The cast holds because mailbox 0 was set up as a newsgroup above.
    static_cast<NntpAccess*>(main.access(0))->client().setPrintTrace(false);

    check(main, 0);
    EXPECT_EQ(main.access(0)->newCount(), 2);
    EXPECT_EQ(tones.take(), 5);
    EXPECT_EQ(linesOf(env.runLog), (std::vector<std::string>{"/suoni/news.ogg"}));
    // Still 2 unread, but none arrived since the last check: no tones and no second run file. Mail
    // differs, as its tones sound again for the same unread messages.
    check(main, 0);
    EXPECT_EQ(main.access(0)->newCount(), 2);
    EXPECT_EQ(tones.take(), 0);   // nothing new to announce
    EXPECT_EQ(linesOf(env.runLog).size(), 1u);
    EXPECT_TRUE(questions.texts.empty());
    EXPECT_FALSE(main.tray().isRunning());
}
