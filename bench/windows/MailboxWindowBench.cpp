// The mailbox window with big mailboxes, timed as the user sees it.
//
//   mailbox_window_bench folder DIR [RUNS]
//       DIR holds N.eml files (make_folder.py DIR 100000 --crlf --ext .eml).
//       Per run: the floor (readdir, then open + read 4 KB + close of every
//       file, one thread), then the window opened on the folder until every
//       row is in the list, the longest pause of the GUI thread meanwhile,
//       the memory per row, sorting by each column, closing the window, and
//       the program's end with a window open.
//   mailbox_window_bench pop3 N [RUNS]
//       N messages in the benchmark user's Dovecot mailbox: a raw TOP 0
//       loop over one connection (also with a LIST n before each TOP, and
//       pipelined as the listing sends them), then the window listing them
//       all; the loops and the window take turns in each run.
#include <QTimer>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include "bench/BenchSupport.h"
#include "engine/FolderAccess.h"
#include "engine/Pop3Access.h"
#include "net/Pop3Client.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/support/TempDir.h"
#include "tests/windows/mailbox/MailboxTestSupport.h"

namespace {

long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double floorSeconds(const std::string& dir) {
    return bench::secondsOf([&] {
        DIR* d = ::opendir(dir.c_str());
        std::vector<std::string> names;
        while (struct dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
        char buffer[4096];
        for (const std::string& name : names) {
            int fd = ::open((dir + "/" + name).c_str(), O_RDONLY);
            if (fd < 0) continue;
            if (::read(fd, buffer, sizeof buffer) < 0) perror("read");
            ::close(fd);
        }
    });
}

// The longest gap between two ticks of a 5 ms timer on the GUI thread.
class PauseMeter {
public:
    PauseMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto now = std::chrono::steady_clock::now();
            if (running_) longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
            last_ = now;
            running_ = true;
        });
        timer_.start();
    }
    double longestMs() const { return longest_ * 1000; }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    bool running_ = false;
    double longest_ = 0;
};

struct Figures {
    std::vector<double> floor, shown, pause, close, quit, perRow, textPerRow;
    std::vector<double> sorts[MailboxColumn::Count];
};

void print(const char* what, const std::vector<double>& values, const char* unit = "s", double scale = 1) {
    std::printf("%-34s %s\n", what, bench::describe(bench::spreadOf(values), unit, scale).c_str());
}

void folderRun(const std::string& dir, Figures& f) {
    std::string root = dir.substr(0, dir.rfind('/'));
    std::string name = dir.substr(dir.rfind('/') + 1);
    f.floor.push_back(floorSeconds(dir));
    TestApp app(root);
    auto* entry = new Mailbox;
    entry->setFolder(String(name), false);
    app.config.addMailbox(entry);
    FolderAccess access;
    access.setUp(String(root + "/"), String(name), true);
    access.setMailbox(entry);

    int expected = 0;
    {
        DIR* d = ::opendir(dir.c_str());
        while (struct dirent* e = ::readdir(d)) expected += e->d_name[0] != '.';
        ::closedir(d);
    }
    long before = rssKb();
    int total = 0;
    {
        PauseMeter meter;
        auto start = std::chrono::steady_clock::now();
        auto run = std::make_unique<MailboxRun>(app, access);
        spinUntil([&] { return run->rowCount() == expected; }, 600000);
        f.shown.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        f.pause.push_back(meter.longestMs());
        total = run->rowCount();
        spinFor(300);
        // The text the rows keep: each column twice (the row's record in
        // Windows-1252, the list's copy in UTF-16).
        double text = 0;
        for (int r = 0; r < total; r += 97)
            for (int c = 0; c < MailboxColumn::Count; ++c) text += 3.0 * run->cell(r, c).size();
        f.textPerRow.push_back(text / ((total + 96) / 97));
        f.perRow.push_back((rssKb() - before) * 1024.0 / total);
        for (int c = 0; c < MailboxColumn::Count; ++c) {
            MessageList& list = run->window()->list();
            f.sorts[c].push_back(bench::secondsOf([&] { list.sortByColumn(c, false); }));
        }
        run->window()->list().sortByColumn(-1, false);
        f.close.push_back(bench::secondsOf([&] {
            run->command(MailboxCommand::Close);
            run->waitEnded(60000);
        }));
        run.reset();
    }
    {
        auto run = std::make_unique<MailboxRun>(app, access);
        spinUntil([&] { return run->rowCount() == total; }, 600000);
        spinFor(200);
        f.quit.push_back(bench::secondsOf([&] { run.reset(); }));
    }
}

int folderBench(const std::string& dir, int runs) {
    Figures f;
    for (int i = 0; i < runs; ++i) folderRun(dir, f);
    print("floor: readdir+open+read 4K+close", f.floor);
    print("window: every row shown", f.shown);
    std::vector<double> ratio;
    for (size_t i = 0; i < f.shown.size(); ++i) ratio.push_back(f.shown[i] / f.floor[i]);
    print("  ratio to the floor", ratio, "x");
    print("  longest GUI pause", f.pause, "ms");
    print("  memory per row (RSS)", f.perRow, "B");
    print("  of which row text", f.textPerRow, "B");
    const char* names[] = {"N.", "Oggetto", "Mittente", "Destinatario", "Data", "Byte"};
    for (int c = 0; c < MailboxColumn::Count; ++c) {
        std::string what = std::string("  sort by ") + names[c];
        print(what.c_str(), f.sorts[c], "ms", 1000);
    }
    print("  close (connected folder)", f.close, "ms", 1000);
    print("  program end with it open", f.quit, "ms", 1000);
    return 0;
}

int pop3Bench(int count, int runs) {
    EngineMaildir maildir("mailboxuser");
    maildir.clear();
    for (int i = 1; i <= count; ++i)
        maildir.add(crlf({"From: Mittente <m" + std::to_string(i) + "@example.com>", "To: anna@example.com",
                          "Subject: Messaggio " + std::to_string(i), "Date: Tue, 1 Dec 2026 10:00:00 +0100",
                          "Message-ID: <" + std::to_string(i) + "@example.com>", "", "Testo"}));
    TempDir dir;
    std::vector<double> raw, rawWithSize, rawPipelined, shown;
    // TOP n 0 for every message over one connection; withSize: LIST n
    // before each, as the listing once asked each message's size.
    auto rawLoop = [&](bool withSize) {
        return bench::secondsOf([&] {
            Pop3Client client;
            client.setUp("b", String(maildir.host()), String(maildir.user()), String(maildir.password()), maildir.port());
            if (client.connect() != 0 || client.login() != 0) return;
            String line;
            uint32_t size = 0;
            for (int i = 1; i <= count; ++i) {
                if (withSize && client.messageSize(i, size) != 0) break;
                if (client.top(i, 0) != 0) break;
                while (client.readLine(line)) {
                }
            }
            client.quit();
        });
    };
    // The same TOPs pipelined as the listing sends them (the server offers
    // it): the floor of the listing's own form.
    auto pipelinedLoop = [&] {
        return bench::secondsOf([&] {
            Pop3Client client;
            client.setUp("b", String(maildir.host()), String(maildir.user()), String(maildir.password()), maildir.port());
            if (client.connect() != 0 || client.login() != 0 || client.askCapabilities() != 0 ||
                !client.offersPipelining())
                return;
            const int depth = static_cast<int>(Pop3Access::kPipelineDepth);
            String line;
            int sent = 0;
            for (int i = 1; i <= count; ++i) {
                if (sent - i < depth / 2 && sent < count) {
                    std::string lines;
                    for (; sent < count && sent - i < depth - 1; ++sent)
                        lines += "TOP " + std::to_string(sent + 1) + " 0\r\n";
                    if (client.sendCommands(lines) != 0) break;
                }
                if (client.readResponseStart("TOP OK") != 0) break;
                while (client.readLine(line)) {
                }
            }
            client.quit();
        });
    };
    for (int r = 0; r <= runs; ++r) {   // the first run warms Dovecot's index up
        double rawTime = rawLoop(false);
        double rawSizeTime = rawLoop(true);
        double pipelinedTime = pipelinedLoop();
        TestApp app(dir.path());
        auto* entry = new Mailbox;
        entry->setPop("Posta", nullptr, 0, String(maildir.user()), String(maildir.password()), false, true, false,
                      false, "", 0);
        app.config.addMailbox(entry);
        Pop3Access access;
        maildir.setUp(access);
        access.setMailbox(entry);
        access.setNewCount(count);
        double windowTime = bench::secondsOf([&] {
            MailboxRun run(app, access);
            spinUntil([&] { return run.rowCount() == count; }, 600000);
        });
        if (r == 0) continue;
        raw.push_back(rawTime);
        rawWithSize.push_back(rawSizeTime);
        rawPipelined.push_back(pipelinedTime);
        shown.push_back(windowTime);
    }
    print("raw TOP 0 loop", raw);
    print("raw LIST n + TOP n 0 loop", rawWithSize);
    print("raw TOP 0, pipelined", rawPipelined);
    print("window: every row shown", shown);
    std::vector<double> ratio;
    for (size_t i = 0; i < shown.size(); ++i) ratio.push_back(shown[i] / raw[i]);
    print("  ratio to the raw loop", ratio, "x");
    std::vector<double> sizeRatio;
    for (size_t i = 0; i < shown.size(); ++i) sizeRatio.push_back(shown[i] / rawWithSize[i]);
    print("  ratio to LIST + TOP", sizeRatio, "x");
    std::vector<double> pipelinedRatio;
    for (size_t i = 0; i < shown.size(); ++i) pipelinedRatio.push_back(shown[i] / rawPipelined[i]);
    print("  ratio to pipelined TOP", pipelinedRatio, "x");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s folder DIR [RUNS] | pop3 N [RUNS]\n", argv[0]);
        return 2;
    }
    guiTestLoop();
    int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::string mode = argv[1];
    if (mode == "folder") return folderBench(argv[2], runs);
    if (mode == "pop3") return pop3Bench(std::atoi(argv[2]), runs);
    return 2;
}
