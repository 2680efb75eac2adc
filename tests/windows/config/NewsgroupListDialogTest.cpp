// The newsgroup list dialog against the real INN (a full download, then only
// the groups created since, search and choice) and against a small server
// listing 100,000 groups.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <thread>
#include "ConfigTestSupport.h"
#include "LoopbackListener.h"
#include "LoopbackServer.h"
#include "TestServers.h"
#include "config/NewsgroupList.h"
#include "windows/config/NewsgroupListDialog.h"

// The tests run the list dialog on a background thread and steer it from the test thread through
// its widgets, status text and download counter. open() shows the window, update() presses the
// button and waits for the counter to move, and finish() closes with a key, waits for the thread
// and only then drops the dialog. Results are read both from the window and from the file at the
// fixture's path. The real server gets new groups through ctlinnd, while ListingServer answers
// over loopback where the size or a broken listing matters.
extern char** environ;

namespace {

// ctlinnd on the test servers' INN; true when it succeeded.
bool ctlinnd(const std::vector<std::string>& args) {
    const TestServers& s = TestServers::get();
    std::string program = s.value("INNBIN") + "/ctlinnd";
    std::string conf = "INNCONF=" + s.value("INNCONF");
    std::vector<char*> argv{program.data()};
    // argv wants writable characters, so the arguments are copied. The vector is not changed once
    // pointers into it have been taken, or they would dangle.
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // INNCONF goes ahead of the inherited variables. Like argv, the array must end with a null
    // pointer.
    std::vector<char*> env{conf.data()};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns an error number, 0 meaning that the process was started.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return false;
    int status = 0;
    // A program ended by a signal counts as failed too: only a normal exit with status 0 is
    // success.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class NewsgroupListDialogTest : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }

    void open(const ServerSettings& server) {
        dialog_ = std::make_unique<NewsgroupListDialog>(server, String(path), true);
        // run() blocks its thread until the window closes, so the dialog is built first and the
        // test goes on here.
        run_ = std::make_unique<Background>([this] { result = dialog_->run(nullptr); });
        w = waitForWindow("Elenco newsgroup");
        ASSERT_NE(w, nullptr);
    }
    QString status() { return fieldText(w, NewsgroupListDialog::Status); }
    bool onlyNew() { return child<QAbstractButton>(w, NewsgroupListDialog::OnlyNew)->isChecked(); }
    // Presses "Aggiorna" and waits for the count of names it ends with.
    void update(int limitMs = 20000) {
        // Read before the click. A quick download could otherwise be counted already, and the wait
        // for a higher number would never end.
        const int before = dialog_->finishedDownloads();
        click(w, NewsgroupListDialog::Update);
        ASSERT_TRUE(spinUntil([&] { return dialog_->finishedDownloads() > before; }, limitMs)) << status().toStdString();
        // The button is waited for as well, so that a following update() does not click it while
        // it is disabled.
        ASSERT_TRUE(spinUntil([&] { return child<QWidget>(w, NewsgroupListDialog::Update)->isEnabled(); }));
    }
    void finish(int key) {
        // IDOK is sent as Return and any other value as Escape, both to the list of groups.
        QTest::keyClick(child<QWidget>(w, NewsgroupListDialog::Groups), key == IDOK ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(run_->waitDone());
        // Dropped only after run() has returned, since the thread works on this object until then.
        dialog_.reset();
    }

    TempDir dir;
    std::string path = dir.file("Kesto.news.ngl");
    ScriptedBoxes boxes;
    QWidget* w = nullptr;
    // -1 means that run() has not returned yet.
    std::atomic<int> result{-1};
    std::unique_ptr<NewsgroupListDialog> dialog_;
    // Declared last, so it is destroyed before the dialog and the result its thread uses.
    std::unique_ptr<Background> run_;
};

ServerSettings inn() {
    const TestServers& s = TestServers::get();
    ServerSettings server;
    server.active = true;
    server.host = s.value("NNTP_HOST");
    server.port = s.port("NNTP_PORT");
    return server;
}

// Waits until the clock has moved into a later second than `t`.
bool nextSecond(const SystemTime& t) {
    // Whole seconds are compared, so from 12:00:05.2 this waits until 12:00:06. The limit of three
    // seconds leaves room for a slow machine.
    return spinUntil([&] {
        SystemTime now = SystemTime::now();
        return now.toEpochSeconds() > t.toEpochSeconds();
    }, 3000);
}

}  // namespace

TEST_F(NewsgroupListDialogTest, DownloadOnlyNewSearchAndChooseOnTheRealServer) {
    // NEWGROUPS counts in whole seconds: groups the servers made at their
    // start must be in an earlier second than the download.
    ASSERT_TRUE(nextSecond(SystemTime::now()));
    open(inn());
    ASSERT_TRUE(spinUntil([&] { return status() == "0 gruppi"; })) << status().toStdString();
    EXPECT_FALSE(onlyNew());

    update();
    NewsgroupList saved;
    String error;
    ASSERT_TRUE(saved.load(path, error)) << error.str();
    // How many groups the server has is not fixed, so later counts are worked out from this one.
    const size_t full = saved.names.size();
    ASSERT_GE(full, 6u);
    EXPECT_NE(std::find(saved.names.begin(), saved.names.end(), String("local.test")), saved.names.end());
    EXPECT_EQ(saved.downloadDate.year, SystemTime::now().year);
    EXPECT_EQ(status().toStdString(), std::to_string(full) + " gruppi");
    // A full download ticks the box by itself, which makes the next update ask for new groups
    // only.
    EXPECT_TRUE(onlyNew());

    // Two groups created after the download: "Solo i nuovi" adds just them.
    ASSERT_TRUE(nextSecond(saved.downloadDate));
    // The process id keeps the names apart from those a broken-off earlier run may have left on
    // the server.
    const std::string tag = "local.kestotest" + std::to_string(getpid());
    ASSERT_TRUE(ctlinnd({"-s", "newgroup", tag + "a", "y", "test"}));
    ASSERT_TRUE(ctlinnd({"-s", "newgroup", tag + "b", "y", "test"}));
    update();
    NewsgroupList more;
    ASSERT_TRUE(more.load(path, error));
    EXPECT_EQ(more.names.size(), full + 2);
    // New names are added behind the old ones, so the first of them has the index `full`. rfind
    // with position 0 tests for a beginning.
    EXPECT_EQ(more.names[full].str().rfind(tag, 0), 0u);

    // A search in another case shows the two, then Enter chooses the selected one.
    typeInto(w, NewsgroupListDialog::Search, ("LOCAL.KESTOTEST" + std::to_string(getpid())).c_str());
    ASSERT_TRUE(spinUntil([&] { return status().toStdString() == "2 gruppi su " + std::to_string(full + 2); }))
        << status().toStdString();
    QTreeView* view = child<QTreeView>(w, NewsgroupListDialog::Groups);
    // Row 1 is the second of the two groups found. Return then closes the dialog with result 1.
    view->setCurrentIndex(view->model()->index(1, 0));
    finish(IDOK);
    EXPECT_EQ(result.load(), 1);

    // The results are ignored, as a failed removal says nothing about the dialog.
    ctlinnd({"-s", "rmgroup", tag + "a"});
    ctlinnd({"-s", "rmgroup", tag + "b"});
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(NewsgroupListDialogTest, ADamagedFileIsReportedAndAFailedConnectionSavesNothing) {
    NewsgroupList list;
    for (int i = 0; i < 3; ++i) list.names.push_back("it.test." + std::to_string(i));
    list.version = 1;
    ASSERT_TRUE(list.save(path));
    std::string bytes;
    {
        // The block closes the file before it is written again below.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[53] = '2';   // the version text
    // The temporary stream is closed at the end of this statement, so the changed bytes are on
    // disk before the dialog reads them.
    std::ofstream(path, std::ios::binary) << bytes;
    ServerSettings nowhere;
    nowhere.host = "127.0.0.1";
    int port = 0;
    // The system hands out a free port. Closing it again leaves a number on which a connection is
    // refused.
    int fd = listenOnLoopback(&port);
    ::close(fd);   // nobody listens there now
    nowhere.port = port;
    open(nowhere);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.last().text, "Configurazione: versione sconosciuta.");
    EXPECT_EQ(boxes.last().caption, "Errore");
    ASSERT_TRUE(spinUntil([&] { return status().startsWith("Errore leggendo "); }));
    // Clicked directly instead of through update(), because the status text is what ends the wait
    // for a failed connection.
    click(w, NewsgroupListDialog::Update);
    ASSERT_TRUE(spinUntil([&] { return status() == "Connessione fallita"; })) << status().toStdString();
    std::ifstream again(path, std::ios::binary);
    std::string after(std::istreambuf_iterator<char>(again), {});
    // Neither the failed reading nor the failed download may touch the damaged file, so it is
    // compared byte for byte.
    EXPECT_EQ(after, bytes);
    finish(IDCANCEL);
    EXPECT_EQ(result.load(), 2);
}

namespace {

// A server that lists `groups` groups, and may stop sending half way.
class ListingServer {
public:
    // Both values are copied into the handler, which runs after the constructor's arguments are
    // gone.
    ListingServer(int groups, bool cut)
        : server_([groups, cut](int c) { serve(c, groups, cut); }, LoopbackServer::Connections::One) {
        port = server_.port();
    }
    int port = 0;

private:
    static void serve(int c, int groups, bool cut) {
        // MSG_NOSIGNAL turns a connection closed by the dialog into a failed send. Without it
        // SIGPIPE could end the test program.
        auto say = [&](const std::string& s) { return ::send(c, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); };
        say("200 server ready\r\n");
        std::string in;
        char buffer[512];
        for (;;) {
            size_t eol;
            // One recv may bring half a line or several. Bytes are collected until a line end is
            // there, and what follows it stays in `in` for the next round.
            while ((eol = in.find("\r\n")) == std::string::npos) {
                ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) return (void)::close(c);
                in.append(buffer, size_t(n));
            }
            std::string line = in.substr(0, eol);
            in.erase(0, eol + 2);
            if (line == "MODE READER") say("200 reader\r\n");
            else if (line == "QUIT") { say("205 bye\r\n"); break; }
            else if (line == "LIST") {
                say("215 list follows\r\n");
                std::string text;
                for (int i = 0; i < groups; ++i) {
                    // With 1000 groups the loop stops at 500, after the numbers 0 to 499. The
                    // final "." is then left out and the connection closed, so the client can tell
                    // that the list is incomplete.
                    if (cut && i == groups / 2) break;
                    text += "it.gruppo." + std::to_string(i) + " 10 1 y\r\n";
                }
                if (!cut) text += ".\r\n";
                say(text);
                if (cut) break;
            } else say("500 what\r\n");
        }
        ::close(c);
    }

    LoopbackServer server_;
};

}  // namespace

TEST_F(NewsgroupListDialogTest, AHundredThousandGroupsAreShownAndSavedAndSearched) {
    ListingServer server(100000, false);
    ServerSettings s;
    s.active = true;
    s.host = "127.0.0.1";
    s.port = server.port;
    open(s);
    ASSERT_TRUE(spinUntil([&] { return status() == "0 gruppi"; }));   // the file was looked for
    update();
    EXPECT_EQ(status(), "100000 gruppi");
    NewsgroupList saved;
    String error;
    ASSERT_TRUE(saved.load(path, error));
    ASSERT_EQ(saved.names.size(), 100000u);
    EXPECT_EQ(saved.names[99999].str(), "it.gruppo.99999");
    typeInto(w, NewsgroupListDialog::Search, "gruppo.9999");
    // The hits are 9999 itself and 99990 to 99999, which makes 11.
    ASSERT_TRUE(spinUntil([&] { return status() == "11 gruppi su 100000"; })) << status().toStdString();
    // More hits than the first screen: they come in several batches, each once.
    typeInto(w, NewsgroupListDialog::Search, "gruppo.7");
    // Numbers beginning with 7 below 100000: 1 + 10 + 100 + 1000 + 10000 = 11111.
    ASSERT_TRUE(spinUntil([&] { return status() == "11111 gruppi su 100000"; })) << status().toStdString();
    // Gives a late batch time to arrive. One added twice would push the count past 11111.
    spinFor(100);
    EXPECT_EQ(status(), "11111 gruppi su 100000");
    finish(IDCANCEL);
}

TEST_F(NewsgroupListDialogTest, AListingThatBreaksOffIsSavedWithTheOldDate) {
    NewsgroupList before;
    before.names = {"it.vecchio"};
    ASSERT_TRUE(before.save(path));   // never downloaded: 1 January 1980
    ListingServer server(1000, true);
    ServerSettings s;
    s.active = true;
    s.host = "127.0.0.1";
    s.port = server.port;
    open(s);
    ASSERT_TRUE(spinUntil([&] { return status() == "1 gruppi"; }));
    click(w, NewsgroupListDialog::OnlyNew);   // a full download
    ASSERT_TRUE(spinUntil([&] { return !onlyNew(); }));
    update();
    NewsgroupList saved;
    String error;
    ASSERT_TRUE(saved.load(path, error));
    // The half that arrived replaces the old list: 500 names leave no room for "it.vecchio".
    EXPECT_EQ(saved.names.size(), 500u);
    // With the old date kept, a later request for new groups still covers those that never
    // arrived.
    EXPECT_EQ(saved.downloadDate.year, 1980);
    finish(IDCANCEL);
}
