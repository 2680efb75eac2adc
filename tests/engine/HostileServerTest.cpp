// The session worker against servers that misbehave on purpose: a line
// that never ends, a response that dribbles, counts and listings that lie.
// Each case checks what the user sees (the log, the folder, the listed
// headers), that nothing was deleted on the server, and that the program's
// resident memory stayed bounded while it happened.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include "config/Mailbox.h"
#include "engine/MailChecker.h"
#include "engine/NntpAccess.h"
#include "engine/Pop3Access.h"
#include "platform/SystemError.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/net/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;
using Reply = std::function<void(FakeConnection&)>;

// The bound on the memory a case may add. A line of the largest allowed
// length is held once; a sanitizer's shadow memory and quarantine multiply
// what a build uses.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kMemoryBoundMb = 1600;
#else
constexpr long kMemoryBoundMb = 200;
#endif

// Peak resident memory since the last reset, in MB (the kernel's high-water
// mark; writing 5 to clear_refs starts it again from the current size).
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
long peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> kb;
            break;
        }
    }
    return kb / 1024;
}

// Sends `total` bytes of one unending line in 1 MB pieces while the client
// reads; stops when it goes.
void endlessLine(FakeConnection& c, size_t total) {
    std::string piece(1 << 20, 'x');
    for (size_t sent = 0; sent < total; sent += piece.size())
        if (!c.send(piece)) return;
    c.send("\r\n.\r\n");
}

// A POP3 server with one message: every reply as a real one would give it,
// unless the case replaces it.
struct Pop3Script {
    std::string stat = "+OK 1 100";
    Reply top;
    Reply retr;
    Reply list;   // LIST without a number (the sizes of the listing)
};

void playPop3(FakeConnection& c, const Pop3Script& script, Lines& commands) {
    c.reply("+OK fake POP3");
    for (;;) {
        std::string line = c.readLine();
        if (line.empty()) return;
        commands.push_back(line);
        std::string verb = line.substr(0, line.find(' '));
        if (verb == "STAT") {
            c.reply(script.stat);
        } else if (line == "LIST" && script.list) {
            script.list(c);
        } else if (line == "LIST") {
            c.reply("-ERR no scan listing");
        } else if (verb == "LIST") {
            c.reply("+OK " + line.substr(5) + " 100");
        } else if (verb == "TOP" && script.top) {
            script.top(c);
        } else if (verb == "TOP") {
            c.send("+OK\r\nSubject: uno\r\n\r\n.\r\n");
        } else if (verb == "RETR" && script.retr) {
            script.retr(c);
        } else if (verb == "RETR") {
            c.send("+OK\r\nSubject: uno\r\n\r\ntesto\r\n.\r\n");
        } else if (verb == "QUIT") {
            c.reply("+OK bye");
            return;
        } else if (verb == "USER" || verb == "PASS" || verb == "NOOP" || verb == "DELE") {
            c.reply("+OK");
        } else {
            c.reply("-ERR unknown command");
        }
    }
}

bool sawCommand(const Lines& commands, const std::string& verb) {
    for (const std::string& c : commands)
        if (c.rfind(verb, 0) == 0) return true;
    return false;
}

class HostileServer : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(dir.file("Arrivo").c_str(), 0700);
        folder.setFolder("Arrivo", true);
    }
    std::string root() const { return dir.path() + "/"; }
    // The files of the folder, side files included.
    Lines folderContent() {
        Lines names;
        for (const std::string& name : listDirectory(dir.file("Arrivo"))) names.push_back(name);
        return names;
    }
    static Lines listDirectory(const std::string& path) {
        Lines names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (struct dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }

    TempDir dir;
    Mailbox folder;
    RecordingWindow window;
};

struct Pop3Case {
    const char* name;
    Pop3Script script;
    bool move;              // a move of message 1 into the folder; else a check
    long dribbleFloor;      // > 0: a transfer floor of that many bytes per 300 ms
    Lines log;              // what the user reads in the log
    size_t headers;
};

TEST_F(HostileServer, Pop3CasesEndCleanlyWithBoundedMemory) {
    const std::string tooLong = systemErrorText(EMSGSIZE).str();
    const std::string tooSlow = systemErrorText(ETIMEDOUT).str();
    Pop3Case cases[] = {
        {"RETR with a line of 100 MB",
         {"+OK 1 100", nullptr, [](FakeConnection& c) { c.send("+OK\r\nSubject: x\r\n\r\n"); endlessLine(c, 100u << 20); },
          nullptr},
         true, 0, {"Copia msg 1", tooLong}, 0},
        {"TOP with a Subject of 8 MB",
         {"+OK 1 100", [](FakeConnection& c) { c.send("+OK\r\nSubject: "); endlessLine(c, 8u << 20); }, nullptr, nullptr},
         false, 0,
         {"Controlla giacenza... ", "Messaggi: 1", "Nuovi: 2", "Recupero intestazioni...", tooLong, "Fine controllo."},
         0},
        {"RETR dribbling a byte at a time",
         {"+OK 1 100", nullptr,
          [](FakeConnection& c) {
              c.send("+OK\r\nSubject: x\r\n\r\n");
              for (int i = 0; i < 400; ++i) {
                  if (!c.send("y")) return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(25));
              }
          },
          nullptr},
         true, 200, {"Copia msg 1", tooSlow}, 0},
        {"LIST of sizes that never ends",
         {"+OK 3 300", nullptr, nullptr,
          [](FakeConnection& c) {
              std::string lines = "+OK\r\n";
              for (long n = 1;; ++n) {
                  lines += std::to_string(n) + " 100\r\n";
                  if (lines.size() < (1 << 16)) continue;
                  if (!c.send(lines)) return;
                  lines.clear();
              }
          }},
         false, 0,
         {"Controlla giacenza... ", "Messaggi: 3", "Nuovi: 4", "Recupero intestazioni...",
          "Server: risposta non valida: 4 100", "Fine controllo."},
         0},
        {"LIST of sizes with a line of 100 MB",
         {"+OK 3 300", nullptr, nullptr, [](FakeConnection& c) { c.send("+OK\r\n1 "); endlessLine(c, 100u << 20); }},
         false, 0,
         {"Controlla giacenza... ", "Messaggi: 3", "Nuovi: 4", "Recupero intestazioni...", tooLong, "Fine controllo."},
         0},
        {"STAT that cannot be read",
         {"+OK abc 100", nullptr, nullptr, nullptr},
         false, 0, {"Controlla giacenza... ", "Server: risposta non valida: +OK abc 100", "Fine controllo."}, 0},
        {"STAT of 4294967295 messages",
         {"+OK 4294967295 100", [](FakeConnection& c) { c.reply("-ERR no such message"); }, nullptr, nullptr},
         false, 0,
         {"Controlla giacenza... ", "Messaggi: 2147483647", "Nuovi: 2147483647", "Recupero intestazioni...",
          "Server: -ERR no such message", "Fine controllo."},
         0},
    };
    for (Pop3Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines commands;
        FakeServer server([&](FakeConnection& connection) { playPop3(connection, c.script, commands); });
        Pop3Access access;
        access.setUp("Posta", "127.0.0.1", "anna", "s3cret", server.port());
        if (c.dribbleFloor > 0) access.client().setTransferFloor(static_cast<size_t>(c.dribbleFloor), 300);
        Mailbox entry;
        access.setMailbox(&entry);
        MailChecker checker(&access, &window, nullptr, String(root()));
        checker.setHeaderPauseMs(0);
        checker.execute(MailCommand::Connect, 0, 0);
        ASSERT_EQ(window.takeLog(), Lines({"Connessione...", "Autenticazione...", "Connesso."}));
        long before = (resetPeakMemory(), peakMemoryMb());
        if (c.move) {
            auto job = std::make_unique<MessageJob>();
            job->targetFolder = &folder;
            job->move = 1;
            checker.execute(MailCommand::Copy, 1, handOver(std::move(job)));
        } else {
            access.setLastCount(1);   // one known, two new: the count grows past INT32_MAX
            access.setNewCount(2);
            checker.execute(MailCommand::Check, 0, 0);
        }
        long grown = peakMemoryMb() - before;
        EXPECT_EQ(window.takeLog(), c.log);
        EXPECT_EQ(window.headers.size(), c.headers);
        EXPECT_LT(grown, kMemoryBoundMb) << "MB more resident while it ran";
        std::printf("%s: %ld MB more resident at the peak\n", c.name, grown);
        access.abort();
        server.join();
        EXPECT_FALSE(sawCommand(commands, "DELE")) << "the message stays on the server";
        EXPECT_EQ(folderContent(), Lines()) << "no message file, no side file";
        window.headers.clear();
    }
}

// XOVER answered with far more rows than the range asked for: only the
// range is listed, the rest is read away, and the check ends normally.
TEST_F(HostileServer, XoverRowsOutsideTheRangeAreNotListed) {
    FakeServer server([](FakeConnection& c) {
        c.reply("200 fake news");
        for (;;) {
            std::string line = c.readLine();
            if (line.empty()) return;
            if (line.rfind("GROUP", 0) == 0) {
                c.reply("211 10 1 10 local.test");
            } else if (line.rfind("XOVER", 0) == 0) {
                std::string rows = "224 overview\r\n";
                for (int n = 1; n <= 200000; ++n) {
                    rows += std::to_string(n) + "\tSubject " + std::to_string(n) +
                            "\ta@b\tTue, 1 Dec 2026 10:00:00 +0100\t<" + std::to_string(n) + "@b>\t\t100\t5\r\n";
                    if (rows.size() > (1 << 20)) {
                        if (!c.send(rows)) return;
                        rows.clear();
                    }
                }
                c.send(rows + ".\r\n");
            } else if (line == "QUIT") {
                c.reply("205 bye");
                return;
            } else if (line == "MODE READER") {
                c.reply("200 ok");
            } else {
                c.reply("500 unknown command");
            }
        }
    });
    NntpAccess access;
    access.setUp("news", "127.0.0.1", "local.test", server.port(), false, "", "");
    access.client().setPrintTrace(false);
    Mailbox entry;
    access.setMailbox(&entry);
    MailChecker checker(&access, &window, nullptr, String(root()));
    checker.setHeaderPauseMs(0);
    checker.execute(MailCommand::Connect, 0, 0);
    window.takeLog();
    access.setNewCount(10);
    long before = (resetPeakMemory(), peakMemoryMb());
    checker.execute(MailCommand::Check, 0, 0);
    long grown = peakMemoryMb() - before;
    Lines log = window.takeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Fine controllo.");
    ASSERT_EQ(window.headers.size(), 10u);
    EXPECT_EQ(window.headerNumbers.back(), 10);
    EXPECT_LT(grown, kMemoryBoundMb) << "MB more resident while it ran";
    std::printf("XOVER flood: %ld MB more resident at the peak\n", grown);
    checker.execute(MailCommand::Ping, 0, 0);   // the conversation is still in step
    EXPECT_EQ(window.takeLog(), Lines({"Ping"}));
    access.abort();
}

// The message window's reader is left in the middle of a message by a
// server that went silent (its read timed out): the rest cannot be read
// away, so the worker ends the session with the QUIT that commits the move
// made before it, and logs the waiting command as not run.
TEST_F(HostileServer, AMessageTheReaderCouldNotFinishEndsTheSessionWithItsQuit) {
    Lines commands;
    Pop3Script script;
    script.stat = "+OK 2 200";
    int retrieved = 0;
    script.retr = [&](FakeConnection& c) {
        if (++retrieved == 1) c.send("+OK\r\nSubject: uno\r\n\r\ntesto\r\n.\r\n");
        else c.send("+OK\r\nSubject: due\r\n\r\nprima riga\r\n");   // and then silence
    };
    FakeServer server([&](FakeConnection& connection) { playPop3(connection, script, commands); });
    Pop3Access access;
    access.setUp("Posta", "127.0.0.1", "anna", "s3cret", server.port());
    access.client().setTimeouts(5000, 300);
    Mailbox entry;
    access.setMailbox(&entry);
    MailChecker checker(&access, &window, nullptr, String(root()));
    Lines log;
    auto until = [&](const std::string& line) {
        for (int i = 0; i < 1000 && std::find(log.begin(), log.end(), line) == log.end(); ++i) {
            Lines more = window.takeLog();
            log.insert(log.end(), more.begin(), more.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::find(log.begin(), log.end(), line) != log.end();
    };

    checker.postCommand(MailCommand::Connect, 0, 0);
    auto job = std::make_unique<MessageJob>();
    job->targetFolder = &folder;
    job->move = 1;
    checker.postCommand<MailCommand::Copy>(1, std::move(job));
    checker.postCommand(MailCommand::Open, 2, 0);
    for (int i = 0; i < 1000 && !access.lending()->isLent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(access.lending()->isLent());
    // The reader.
    Lines read;
    String line;
    while (access.readLine(line)) read.push_back(line.str());
    EXPECT_EQ(read, Lines({"Subject: due", "", "prima riga"}));
    EXPECT_TRUE(access.readFailed());
    checker.postCommand(MailCommand::Preview, 1, PreviewFlags::WithBody);
    ASSERT_TRUE(until("In attesa che il messaggio sia letto..."));
    access.lending()->giveBack(access.lending()->current(), false);
    ASSERT_TRUE(until("*** Non connesso: comando non eseguito"));
    checker.stop(1000);
    server.join();

    Lines tail(std::find(log.begin(), log.end(), "In attesa che il messaggio sia letto..."), log.end());
    ASSERT_EQ(tail.size(), 6u);
    EXPECT_EQ(tail[1], "*** Il resto del messaggio non si puo' leggere");
    EXPECT_FALSE(tail[2].empty());   // why: the connection's own error text
    EXPECT_EQ(Lines(tail.begin() + 3, tail.end()),
              Lines({"Disconnessione...", "Disconnesso.", "*** Non connesso: comando non eseguito"}));
    EXPECT_TRUE(sawCommand(commands, "DELE 1"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "QUIT");
    EXPECT_FALSE(sawCommand(commands, "TOP")) << "nothing more was asked on the broken connection";
    EXPECT_EQ(folderContent().size(), 1u);
}

}  // namespace
