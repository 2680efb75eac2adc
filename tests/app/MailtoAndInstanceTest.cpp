// mailto: links (RFC 6068's own examples and broken ones), the requests a
// second start hands over, and what the running program does with them: a
// prefilled new message, a message file shown for reading.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include <sys/stat.h>
#include <unistd.h>
#include "app/InstanceChannel.h"
#include "app/MailtoLink.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempDir.h"
#include "windows/MessageWindowOpener.h"
#include "windows/main/MainWindowMessages.h"

namespace {
using Strings = std::vector<String>;

// Message window threads may still be ending when the tests are done: as in
// the program, hand-overs fail at once from then on instead of waiting for a
// GUI thread that is leaving.
class EndGui : public ::testing::Environment {
public:
    void TearDown() override {
        if (gui::isGuiRunning()) gui::shutdownGui();
    }
};
const auto* const endGui = ::testing::AddGlobalTestEnvironment(new EndGui);
}  // namespace

TEST(MailtoLink, FieldsOfRealLinks) {
    struct Case {
        const char* link;
        Strings to, cc, bcc;
        const char* subject;
        const char* body;
        std::vector<std::string> refused;
    };
    const std::vector<Case> cases = {
        {"mailto:chris@example.com", {"chris@example.com"}, {}, {}, "", "", {}},
        {"mailto:infobot@example.com?subject=current-issue", {"infobot@example.com"}, {}, {}, "current-issue", "", {}},
        {"mailto:infobot@example.com?body=send%20current-issue%0D%0Asend%20index", {"infobot@example.com"}, {}, {}, "",
         "send current-issue\r\nsend index", {}},
        {"mailto:list@example.org?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E", {"list@example.org"}, {}, {}, "", "",
         {}},
        {"mailto:joe@example.com?cc=bob@example.com&body=hello", {"joe@example.com"}, {"bob@example.com"}, {}, "",
         "hello", {}},
        {"mailto:gorby%25kremvax@example.com", {"gorby%kremvax@example.com"}, {}, {}, "", "", {}},
        {"mailto:%22not%40me%22@example.org", {"\"not@me\"@example.org"}, {}, {}, "", "", {}},
        {"mailto:?to=joe@example.com%2C%20jane@example.com&BCC=x@y.it", {"joe@example.com", "jane@example.com"}, {},
         {"x@y.it"}, "", "", {}},
        // Values are message text, UTF-8 kept whole; bytes that are no UTF-8
        // (pages written in Latin-1) read as Windows-1252.
        {"MAILTO:a@b.it,c@d.it?subject=caf%C3%A9%20e%20t%C3%A8&body=riga%0Ariga2", {"a@b.it", "c@d.it"}, {}, {},
         "caf\xC3\xA9 e t\xC3\xA8", "riga\r\nriga2", {}},
        {"mailto:%C5%90rs%20%3Co@b.hu%3E?subject=%C5%90%20%E2%82%AC%20%F0%9F%98%80&body=%E6%97%A5%E6%9C%AC",
         {"\xC5\x90rs <o@b.hu>"}, {}, {}, "\xC5\x90 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xE6\x97\xA5\xE6\x9C\xAC", {}},
        {"mailto:a@b.it?subject=caf%E9%20%80&body=t%E8", {"a@b.it"}, {}, {}, "caf\xC3\xA9 \xE2\x82\xAC", "t\xC3\xA8", {}},
        {"mailto:a@b.it?subject=1+1", {"a@b.it"}, {}, {}, "1+1", "", {}},
        // Hostile values: a header line smuggled in, a NUL.
        {"mailto:a@b.it?subject=ciao%0D%0ABcc:%20spia@x.it&cc=c@d.it", {"a@b.it"}, {"c@d.it"}, {}, "", "", {"subject"}},
        {"mailto:a@b.it%0Ab@c.it?body=x%00y", {}, {}, {}, "", "", {"to", "body"}},
        {"mailto:a@b.it?subject=100%&body=%zz", {"a@b.it"}, {}, {}, "100%", "%zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        MailtoLink link;
        ASSERT_TRUE(parseMailtoLink(c.link, link));
        EXPECT_EQ(link.to, c.to);
        EXPECT_EQ(link.cc, c.cc);
        EXPECT_EQ(link.bcc, c.bcc);
        EXPECT_EQ(link.subject, c.subject);
        EXPECT_EQ(link.body, c.body);
        EXPECT_EQ(link.refused, c.refused);
    }
    MailtoLink link;
    EXPECT_FALSE(parseMailtoLink("http://example.com", link));
    EXPECT_FALSE(parseMailtoLink("mail", link));
}

TEST(InstanceRequests, FromTheCommandLineAndOverTheWire) {
    const auto r = requestsFromArguments({"mailto:a@b.it", "posta/msg.eml", "/abs/x.eml", "file:///t/a%20b.eml"}, "/home/u");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, InstanceRequest::Mailto);
    EXPECT_EQ(r[1].value, "/home/u/posta/msg.eml");
    EXPECT_EQ(r[2].value, "/abs/x.eml");
    EXPECT_EQ(r[3].value, "/t/a b.eml");
    EXPECT_EQ(requestsFromArguments({}, "/").front().kind, InstanceRequest::Show);
    // A line break would start a request of its own: such a value is not sent.
    std::vector<InstanceRequest> withBreak = r;
    withBreak.push_back({InstanceRequest::Open, "/x\nopen\t/etc/passwd"});
    const auto back = decodeRequests(encodeRequests(withBreak));
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i].value, r[i].value);
    // Relative paths and cut lines from the wire are dropped.
    EXPECT_TRUE(decodeRequests("open\trelative.eml\nmailto\ta@b").empty());
    EXPECT_EQ(instanceSocketPath("/tmp"), instanceSocketPath("/tmp/"));
    EXPECT_NE(instanceSocketPath("/tmp"), instanceSocketPath("/var/tmp"));
}

// The forms of a file: URL for a file of this machine name its path; any
// other text is a path of its own (relative to where the command was typed).
TEST(InstanceRequests, FileUrlsOfThisMachine) {
    char machine[256] = {};
    ::gethostname(machine, sizeof machine - 1);
    const std::pair<std::string, std::string> cases[] = {
        {"file:///t/a%20b.eml", "/t/a b.eml"},
        {"file://localhost/t/a.eml", "/t/a.eml"},
        {"FILE://LocalHost/t/a.eml", "/t/a.eml"},
        {"file://" + std::string(machine) + "/t/a.eml", "/t/a.eml"},
        {"file:/t/a.eml", "/t/a.eml"},
        {"file:a.eml", "/home/u/file:a.eml"},   // a file so named
        {"posta/file.eml", "/home/u/posta/file.eml"},
    };
    for (const auto& [argument, path] : cases) {
        const auto r = requestsFromArguments({argument}, "/home/u");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].kind, InstanceRequest::Open) << argument;
        EXPECT_EQ(r[0].value, path) << argument;
    }
}

// What cannot arrive whole is refused with a reason instead of being dropped
// on the way (the second start would report success with nothing done).
TEST(InstanceRequests, WhatCannotArriveWholeIsRefused) {
    using R = InstanceRequest;
    const std::string longBody = "mailto:a@b.it?body=" + std::string(70 * 1024, 'x');
    const struct {
        std::vector<R> requests;
        bool here, handedOver;   // carried out by this start, by a running one
    } cases[] = {
        {{{R::Open, "/t/a.eml"}, {R::Mailto, "mailto:a@b.it?subject=ciao"}}, true, true},
        {requestsFromArguments({"file:///t/a%00b.eml"}, "/"), false, false},   // would open "/t/a"
        {requestsFromArguments({"file:///t/a%0Ab.eml"}, "/"), true, false},    // a legal name, no wire for it
        {{{R::Mailto, longBody}}, true, false},
    };
    for (const auto& c : cases) {
        const std::string first = c.requests.empty() ? "" : c.requests.front().value.substr(0, 30);
        EXPECT_EQ(requestProblem(c.requests, false).empty(), c.here) << first;
        EXPECT_EQ(requestProblem(c.requests, true).empty(), c.handedOver) << first;
    }
}

// Without a runtime directory the socket goes in a directory of the user's
// own; one that someone else made first, or left open, is not used.
TEST(InstanceRequests, TheSocketDirectoryIsTheUsersOwn) {
    TempDir parent;
    const std::string own = parent.path() + "/kesto-" + std::to_string(::getuid());
    const std::string path = instanceSocketPath("/data", nullptr, parent.path());
    EXPECT_EQ(path.rfind(own + "/kesto-", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(instanceSocketPath("/data", "/run/user/1", parent.path()).rfind("/run/user/1/kesto-", 0), 0u);

    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);   // open to everyone
    EXPECT_EQ(instanceSocketPath("/data", nullptr, parent.path()), "");
    EXPECT_FALSE(sendToRunningInstance("", {}, 100));
    ASSERT_EQ(::rmdir(own.c_str()), 0);
    ASSERT_EQ(::mkdir((parent.path() + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((parent.path() + "/elsewhere").c_str(), own.c_str()), 0);   // a link to a place of one's choosing
    EXPECT_EQ(instanceSocketPath("/data", nullptr, parent.path()), "");
    ASSERT_EQ(::unlink(own.c_str()), 0);
    if (::getuid() == 0) {   // made by another user
        ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        EXPECT_EQ(instanceSocketPath("/data", nullptr, parent.path()), "");
    }
}

namespace {
// The visible window holding a line edit with this text.
QWidget* windowWithEdit(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->text() == text) return w;
    }
    return nullptr;
}
}  // namespace

// Closes the message windows (answering No to saving) until their threads end.
bool closeMessageWindows(RunningApp& app) {
    return spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != app.main().widget()->window()) w->close();
        return app.app->windowRegistry().count() == 0;
    }, 20000);
}

bool textShown(QWidget* window, const QString& start) {
    for (QPlainTextEdit* e : window->findChildren<QPlainTextEdit*>())
        if (e->toPlainText().startsWith(start)) return true;
    return false;
}

TEST(InstanceRequests, MailtoOpensAPrefilledMessageAndAFileOpensForReading) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) { c.updateAllAtStart = false; });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    app.app->carryOut({InstanceRequest::Mailto,
                       "mailto:anna@esempio.it?cc=bruno@esempio.it&subject=Cena%20di%20venerd%C3%AC%20da%20%C5%90rs"
                       "&body=Ci%20sei%3F%20%E2%82%AC%C5%91"});
    QWidget* compose = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (compose = windowWithEdit("Cena di venerd\u00ec da \u0150rs")) != nullptr; }, 20000));
    EXPECT_TRUE(spinUntil([&] { return textShown(compose, "Ci sei? \u20ac\u0151"); }, 5000));
    EXPECT_TRUE(closeMessageWindows(app));

    const std::string file = dirs.data.file("salvato.eml");
    writeBytes(file, "From: Carla <carla@esempio.it>\r\nTo: io@esempio.it\r\nSubject: Verbale della riunione\r\n\r\n"
                     "Ecco il verbale.\r\n");
    app.app->carryOut({InstanceRequest::Open, file});
    QWidget* reading = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (reading = windowWithEdit("Verbale della riunione")) != nullptr; }, 20000));
    if (reading) { EXPECT_TRUE(spinUntil([&] { return textShown(reading, "Ecco il verbale."); }, 5000)); }
    EXPECT_TRUE(closeMessageWindows(app));

    app.app->carryOut({InstanceRequest::Open, dirs.data.file("manca.eml")});
    EXPECT_TRUE(spinUntil([&] { return !boxes.texts().empty(); }, 20000));   // the loader's own box
    EXPECT_TRUE(closeMessageWindows(app));
}

// Exit with message windows open (new messages, not saved): the program's end
// closes them before the main window goes, as it closes the mailbox windows
// (their threads gone, their temporary files with them), instead of leaving
// them running on a program that is being taken apart.
TEST(InstanceRequests, ExitClosesTheOpenMessageWindows) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) { c.updateAllAtStart = false; });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    app.app->carryOut({InstanceRequest::Mailto, "mailto:anna@esempio.it?subject=Bozza%20uno"});
    app.app->carryOut({InstanceRequest::Mailto, "mailto:bruno@esempio.it?subject=Bozza%20due"});
    ASSERT_TRUE(spinUntil([&] { return windowWithEdit("Bozza uno") && windowWithEdit("Bozza due"); }, 20000));
    EXPECT_EQ(openMessageWindowCount(), 2);
    EXPECT_EQ(app.app->windowRegistry().count(), 2);

    app.main().exitProgram(false);
    app.app->shutDown();
    EXPECT_EQ(openMessageWindowCount(), 0);
    EXPECT_EQ(app.app->windowRegistry().count(), 0);
    EXPECT_EQ(windowWithEdit("Bozza uno"), nullptr);
}

// A link handed over while the configuration window is open waits for it
// (the window may delete the provider a message window would take): the
// configuration window comes forward, and the message opens once it closes.
TEST(InstanceRequests, AHandOverWaitsForTheConfigurationWindow) {
    AppDirs dirs;
    dirs.writeConfiguration([](Configuration& c) { c.updateAllAtStart = false; });
    ScriptedBoxes boxes;
    RunningApp app(dirs);
    ASSERT_TRUE(app.started);
    // The configuration window runs its own loop inside the command: the
    // steps run from a timer there.
    int step = 0, windowsWhileOpen = -1;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        QWidget* configuration = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Caselle") configuration = w;
        if (!configuration) return;
        if (step == 0) {
            app.app->carryOut({InstanceRequest::Mailto, "mailto:anna@esempio.it?subject=Dopo%20le%20caselle"});
            ++step;
        } else if (step == 1) {
            windowsWhileOpen = app.app->windowRegistry().count();
            configuration->close();
            ++step;
        }
    });
    steps.start(50);
    app.app->post(WM_COMMAND, makeCommandParam(MainCommand::Mailboxes, 0), 0);
    ASSERT_TRUE(spinUntil([&] { return windowWithEdit("Dopo le caselle") != nullptr; }, 20000));
    steps.stop();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(windowsWhileOpen, 0);
    EXPECT_TRUE(closeMessageWindows(app));
}
