// A program killed with -9 at a random moment while it moves messages from
// the real POP3 server (Dovecot) into a folder: afterwards every message is
// either still on the server or whole in the folder, no empty or cut file is
// listed, and the side files the killed writer left are removed when the
// folder is next opened under the data directory's lock.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <random>
#include <thread>
#include "base/DirectoryLock.h"
#include "config/Mailbox.h"
#include "engine/FolderAccess.h"
#include "engine/MailChecker.h"
#include "engine/Pop3Access.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (struct dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] != 0 && e->d_name[1] != '.')) names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

int64_t bytesIn(const std::string& path) {
    int64_t total = 0;
    for (const std::string& name : namesIn(path)) {
        struct stat st;
        if (::stat((path + "/" + name).c_str(), &st) == 0) total += st.st_size;
    }
    return total;
}

// The moving program: connect, move every message into the folder, quit.
[[noreturn]] void moveAll(const EngineMaildir& maildir, const std::string& root, Mailbox& folder, int count) {
    Pop3Access access;
    maildir.setUp(access);
    RecordingWindow window;
    MailChecker checker(&access, &window, nullptr, String(root));
    checker.execute(MailCommand::Connect, 0, 0);
    auto jobs = std::make_unique<MessageJob[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        jobs[i].targetFolder = &folder;
        jobs[i].messageNumber = i + 1;
        jobs[i].move = 1;
    }
    checker.execute(MailCommand::CopyMany, static_cast<uintptr_t>(count), handOver(std::move(jobs)));
    checker.execute(MailCommand::Disconnect, 0, 0);
    ::_exit(0);
}

TEST(KillDuringMove, EveryMessageIsOnTheServerOrWholeInTheFolder) {
    constexpr int kIterations = 100, kMessages = 4;
    EngineMaildir maildir;
    TempDir dir;
    const std::string root = dir.path() + "/";
    const std::string folderPath = root + "Arrivo";
    ::mkdir(folderPath.c_str(), 0700);
    Mailbox folder;
    folder.setFolder("Arrivo", true);
    std::mt19937 random(20261222);
    int killedMidway = 0, sideFilesLeft = 0;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        SCOPED_TRACE(iteration);
        maildir.clearMessages();
        std::vector<std::string> messages;
        int64_t total = 0;
        for (int i = 0; i < kMessages; ++i) {
            std::vector<std::string> lines = {"From: a@example.com", "Subject: kill " + std::to_string(iteration) +
                                              " " + std::to_string(i), ""};
            size_t bodyLines = 500 + random() % 3000;
            for (size_t l = 0; l < bodyLines; ++l) lines.push_back("riga " + std::to_string(l) + std::string(60, 'k'));
            messages.push_back(crlf(lines));
            maildir.add(messages.back());
            total += static_cast<int64_t>(messages.back().size());
        }
        int64_t threshold = static_cast<int64_t>(random() % static_cast<uint64_t>(total + total / 4));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) moveAll(maildir, root, folder, kMessages);
        // Kill it once the folder holds `threshold` bytes (or when it ends).
        int status = 0;
        bool exited = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!exited && bytesIn(folderPath) < threshold && std::chrono::steady_clock::now() < deadline) {
            exited = ::waitpid(child, &status, WNOHANG) == child;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!exited) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ++killedMidway;
        }

        // What the folder lists is whole; what it lacks is on the server.
        std::vector<std::string> onServer;
        for (const char* sub : {"/cur", "/new"})
            for (const std::string& name : namesIn(maildir.root() + sub))
                onServer.push_back(readFile(maildir.root() + sub + "/" + name));
        FolderDirectory listing;
        ASSERT_EQ(listing.list(String(folderPath + "/"), true), 0);
        std::vector<bool> inFolder(kMessages, false);
        for (int32_t n = 1; n <= listing.count(); ++n) {
            std::string content = readFile(listing.pathOf(n).str());
            auto found = std::find(messages.begin(), messages.end(), content);
            ASSERT_NE(found, messages.end()) << listing.nameOf(n).str() << ": an empty or cut file is listed ("
                                             << content.size() << " bytes)";
            inFolder[static_cast<size_t>(found - messages.begin())] = true;
        }
        for (int i = 0; i < kMessages; ++i) {
            bool kept = std::find(onServer.begin(), onServer.end(), messages[static_cast<size_t>(i)]) != onServer.end();
            EXPECT_TRUE(kept || inFolder[static_cast<size_t>(i)]) << "message " << i << " is lost";
        }

        // Opening the folder under the data directory's lock takes the
        // killed writer's side files away; without the lock they stay.
        for (const std::string& name : namesIn(folderPath))
            if (name[0] == '.') ++sideFilesLeft;
        {
            DirectoryLock lock;
            ASSERT_EQ(lock.acquire(String(root)), 0);
            FolderAccess access;
            access.setUp(String(root), "Arrivo", true);
            ASSERT_EQ(access.connect(), 0);
            access.disconnect();
        }
        for (const std::string& name : namesIn(folderPath)) {
            EXPECT_NE(name[0], '.') << name << " is left after opening the folder";
            ::unlink((folderPath + "/" + name).c_str());
        }
    }
    maildir.clear();
    // The kills must have come at many moments, some of them mid-file.
    EXPECT_GT(killedMidway, kIterations / 2);
    EXPECT_GT(sideFilesLeft, 0);
    std::printf("%d of %d runs killed before their end, %d side files left behind\n", killedMidway, kIterations,
                sideFilesLeft);
}

}  // namespace
