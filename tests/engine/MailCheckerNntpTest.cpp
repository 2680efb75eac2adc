// The session worker on a newsgroup of the real news server (INN): the
// check lists the newest articles by their numbers, a preview shows the
// group, a copy stores the article in a folder.
#include <gtest/gtest.h>

#include "config/Mailbox.h"
#include "engine/MailChecker.h"
#include "engine/NntpAccess.h"
#include "net/NntpClient.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace {

using Lines = std::vector<std::string>;

// Returns a client that is set up but not yet connected. The caller owns it; both helpers below
// put it in a unique_ptr at once, so that an early return frees it too.
NntpClient* newClient() {
    const TestServers& servers = TestServers::get();
    NntpClient* client = new NntpClient;
    client->setPrintTrace(false);
    client->setUp("n", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
    return client;
}

// Asks the server in a session of its own, apart from the worker under test. The number is known
// once the group has been selected, and -1 stands for any failure, which callers must check before
// doing sums with it.
int32_t lastArticle() {
    std::unique_ptr<NntpClient> client(newClient());
    if (client->connect() != 0 || client->selectGroup("local.engine") != 0) return -1;
    int32_t last = client->lastArticle();
    client->quit();
    return last;
}

bool postArticle(const std::string& subject) {
    std::unique_ptr<NntpClient> client(newClient());
    if (client->connect() != 0 || client->post() != 0) return false;
    // The empty string separates header and body. Items are spelt out as std::string because a
    // loop over a braced list needs them to have one type.
    for (const std::string& line : {std::string("From: engine@kesto.test"), std::string("Newsgroups: local.engine"),
                                    "Subject: " + subject, std::string(""), std::string("Corpo di ") + subject})
        if (!client->postLine(line)) return false;
    // The server accepts or refuses the article at the end of the post, so this answer decides the
    // result, not the lines sent before.
    bool ok = client->endPost() == 0;
    client->quit();
    return ok;
}

TEST(NntpWorker, CheckListsTheNewestArticlesAndPreviewShowsTheGroup) {
    const TestServers& servers = TestServers::get();
    int32_t before = lastArticle();
    ASSERT_GE(before, 0);
    // Articles stay in the group after the test, so the process id in the subject tells this run's
    // articles from older ones.
    std::string tag = std::to_string(::getpid());
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(postArticle("Notizia " + std::to_string(i) + " " + tag));
    int32_t last = lastArticle();
    // The sums below need the three articles to be the newest and numbered in a row. Somebody else
    // posting to the group meanwhile would stop the test here.
    ASSERT_EQ(last, before + 3);

    TempDir dir;
    ::mkdir(dir.file("Notizie").c_str(), 0700);
    Mailbox entry, folder;
    folder.setFolder("Notizie", false);
    NntpAccess access;
    access.setUp("local.engine", String(servers.value("NNTP_HOST")), "local.engine", servers.port("NNTP_PORT"),
                 false, "", "");
    access.setMailbox(&entry);
    RecordingWindow window;
    MailChecker checker(&access, &window, nullptr, String(dir.path() + "/"));
    checker.execute(MailCommand::Connect, 0, 0);
    EXPECT_EQ(window.takeLog(), Lines({"Connessione...", "Autenticazione...", "Connesso."}));
    // For a newsgroup the article number serves as the total. With before at 40, last is 43 and
    // the check finds 43 - 40 = 3 new ones; "Messaggi" shows 43 however many articles the group
    // still holds.
    access.setLastCount(before);
    checker.execute(MailCommand::Check, 0, 0);
    EXPECT_EQ(window.takeLog(),
              Lines({"Controlla giacenza... ", "Messaggi: " + std::to_string(last), "Nuovi: 3",
                     "Recupero intestazioni...", "Intestazione msg 1", "Intestazione msg 2", "Intestazione msg 3",
                     "Fine controllo."}));
    ASSERT_EQ(window.headers.size(), 3u);
    // The log counts the headers from 1, but the window gets the article numbers, and those are
    // what Preview and Copy expect in wParam.
    EXPECT_EQ(window.headerNumbers, std::vector<int32_t>({before + 1, before + 2, before + 3}));
    EXPECT_EQ(window.headers[2]->subject, "Notizia 3 " + tag);
    EXPECT_EQ(window.headers[2]->newsgroups, "local.engine");

    checker.execute(MailCommand::Preview, last, PreviewFlags::WithBody);
    EXPECT_EQ(window.takeLog(), Lines({"Anteprima msg " + std::to_string(last), "OK"}));
    EXPECT_EQ(window.preview,
              "Oggetto:\tNotizia 3 " + tag + "\r\nNewsgroup:\tlocal.engine\r\n\r\nCorpo di Notizia 3 " + tag + "\r\n");

    MessageJob* job = new MessageJob;
    job->targetFolder = &folder;
    job->move = 1;   // a newsgroup cannot delete: the copy stays a copy
    // Number last - 1 is the second of the three articles. The job's own messageNumber is left
    // unset, since wParam decides.
    checker.execute(MailCommand::Copy, last - 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    Lines lines = window.takeLog();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Copia msg " + std::to_string(last - 1));
    EXPECT_EQ(lines[1], "Eliminazione msg " + std::to_string(last - 1));
    std::string stored = readFile(dir.file("Notizie/1.eml"));
    // The server adds header lines of its own, so the stored file cannot be compared as a whole.
    // The second search still pins the body to the place right after the header.
    EXPECT_NE(stored.find("Subject: Notizia 2 " + tag + "\r\n"), std::string::npos);
    EXPECT_NE(stored.find("\r\n\r\nCorpo di Notizia 2 " + tag + "\r\n"), std::string::npos);
    checker.execute(MailCommand::Disconnect, 0, 0);
    EXPECT_EQ(window.takeLog(), Lines({"Disconnessione...", "Disconnesso."}));
}

}  // namespace
