// Downloading a whole mailbox from the real POP3 server (Dovecot) into a
// folder, deleting it from the server, the way the download-all relay does
// it (connect, check listing the new messages, copy many with move, mark
// read, disconnect, close when done), against mpop delivering the same
// mailbox into a Maildir. Both runs start from the same freshly filled
// mailbox; the figures are medians (with min and max) of several
// alternating runs, in a private work directory.
//
// Needs the test servers (scripts/test-servers.sh start); reads servers.env
// from $KESTO_TEST_SERVERS_DIR (default /tmp/kesto-test-servers).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "base/MessageLoop.h"
#include "bench/BenchSupport.h"
#include "config/Mailbox.h"
#include "engine/MailChecker.h"
#include "engine/MailboxWindowLink.h"
#include "engine/Pop3Access.h"
#include "mail/Message.h"

namespace {

// Times emptying a POP3 mailbox into a folder through MailChecker, with and without a header
// pause, against mpop fetching the same messages. The downloads take the mail off the server, so
// main() calls fillMailbox() before each one. kestoRun() queues its commands and pumps
// DownloadWindow, which gathers the listed headers, answers the relay with one CopyMany batch and
// ends the pump on WM_CLOSE. mpopRun() writes a configuration file and waits for the process. Both
// compare the stored files with the expected number and report a difference on stderr, but still
// return the time.
std::map<std::string, std::string> readEnv() {
    const char* dir = std::getenv("KESTO_TEST_SERVERS_DIR");
    // A variable that is set but empty falls back to the default directory, like one that is not
    // set.
    std::ifstream in(std::string(dir && *dir ? dir : "/tmp/kesto-test-servers") + "/servers.env");
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        // The split is at the first '=', so a value may contain more of them: A=b=c gives "b=c"
        // for A. Lines without one are skipped, and a file that cannot be opened gives an empty
        // map, which main() checks for.
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

void removeTree(const std::string& path) {
    // With an error_code, remove_all() reports a failure instead of throwing, and a path that does
    // not exist is no error, so callers may clear a directory that was not made yet.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) std::fprintf(stderr, "could not remove %s: %s\n", path.c_str(), error.message().c_str());
}

int countFiles(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be opened counts as empty, so the caller sees it as missing
    // messages. Names that begin with a dot, "." and ".." among them, are not counted below.
    if (!d) return 0;
    int n = 0;
    while (struct dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
    return n;
}

// A message of a few kilobytes, varied so that sizes are realistic.
std::string message(int i) {
    std::string text = "Return-Path: <sender@example.com>\r\nFrom: Mittente <sender@example.com>\r\n"
                       "To: benchuser@kesto.test\r\nSubject: Messaggio numero " + std::to_string(i) +
                       "\r\nDate: Tue, 22 Dec 2026 06:00:00 +0100\r\nMessage-ID: <" + std::to_string(i) +
                       "@bench.kesto>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n";
    // Gives 20 to 219 lines: message 1 has 20 + 37 = 57, message 6 has 20 + 222 % 200 = 42. The
    // text depends on i alone, so each refill has the same bytes.
    int lines = 20 + (i * 37) % 200;
    for (int l = 0; l < lines; ++l)
        text += "Riga " + std::to_string(l) + " del messaggio, con un po' di testo per fare volume.\r\n";
    return text;
}

// Fills the user's Maildir directly (as delivered mail would lie there).
void fillMailbox(const std::string& maildir, int uid, int count) {
    for (const char* sub : {"cur", "new", "tmp"}) {
        removeTree(maildir + "/" + sub);
        ::mkdir((maildir + "/" + sub).c_str(), 0700);
        // With mode 0700 the directory is closed to other ordinary users, so it is handed to uid,
        // which main() takes from MAIL_UID. The same number serves as the group.
        if (::chown((maildir + "/" + sub).c_str(), uid, uid) != 0) return;
    }
    // Dovecot's index and UID list of the previous run.
    for (const auto& entry : std::filesystem::directory_iterator(maildir))
        if (entry.path().filename().string().rfind("dovecot", 0) == 0) removeTree(entry.path().string());
    for (int i = 1; i <= count; ++i) {
        char name[64];
        // For i = 7 the name is 1700000007.M000007P1.bench:2, and so unique and in message order.
        // In a Maildir the letters after ":2," are the flags; with none there, the message is
        // unread.
        std::snprintf(name, sizeof name, "%010d.M%06dP1.bench:2,", 1700000000 + i, i);
        std::string path = maildir + "/cur/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it changes owner.
        std::ofstream(path, std::ios::binary) << message(i);
        if (::chown(path.c_str(), uid, uid) != 0) return;
    }
}

// The download side of a hidden mailbox window: it lists the headers, and
// on the relay posts the copy-many batch, then disconnect and close.
class DownloadWindow : public MessageLoop, public MailboxWindowLink {
public:
    DownloadWindow(Mailbox* folder) : folder_(folder) {}
    // Set after construction, because the checker's constructor itself needs the window. It must
    // be in place before pump() runs, as the relay posts through it.
    MailChecker* checker = nullptr;
    // Filled from the Headers notices and turned into the copy batch on DownloadAllNow, so it must
    // be complete by then.
    std::vector<std::pair<int32_t, int32_t>> listed;   // number, size
    int errors = 0;
    // Taken when the log line "Fine controllo." arrives; kestoRun() uses it as the border between
    // check time and copy time.
    std::chrono::steady_clock::time_point checkDone;
    std::vector<std::string> lastLines;

    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        if (message == MailboxNotify::LogLine) {
            auto text = takeNotifyObject<MailboxNotify::LogLine>(wParam);
            if (text->equals("Fine controllo."))
                checkDone = std::chrono::steady_clock::now();
            // Drops the oldest line once nine are held, so at most nine remain to be shown when
            // messages are missing.
            if (lastLines.size() > 8) lastLines.erase(lastLines.begin());
            lastLines.push_back(text->str());
        } else if (message == MailboxNotify::Headers) {
            auto rows = takeNotifyObject<MailboxNotify::Headers>(wParam);
            for (const ListedHeader& row : rows->entries)
                listed.emplace_back(row.number, static_cast<int32_t>(row.header->size));
        } else if (message == MailboxNotify::DownloadAllNow) {
            MessageJob* jobs = new MessageJob[listed.size()];
            for (size_t i = 0; i < listed.size(); ++i) {
                jobs[i].targetFolder = folder_;
                jobs[i].messageNumber = listed[i].first;
                jobs[i].size = listed[i].second;
                // The move flag has the message deleted from the server after the copy, to match
                // "keep off" in mpop's configuration.
                jobs[i].move = 1;
                jobs[i].markRead = 1;
            }
            // The array goes away with the command, so it is not freed here. Its length travels
            // beside it, since the pointer does not carry one.
            checker->postCommand(MailCommand::CopyMany, listed.size(), handOver(std::unique_ptr<CommandObjectType<MailCommand::CopyMany>>(jobs)));
            // Posted behind the batch, because the copies still need the connection.
            checker->postCommand(MailCommand::Disconnect, 0, 0);
            checker->postCommand(MailCommand::CloseWhenDone, 0, 0);
        } else if (message == WM_CLOSE) {
            // Ends the pump() call in kestoRun(), which would otherwise go on waiting for
            // messages.
            post(WM_QUIT, 0, 0);
        }
        return 0;
    }
    // The window is its own message loop, so the checker's notices arrive in onThreadMessage().
    MessageLoop* windowLoop() override { return this; }
    void clearMessageList() override { listed.clear(); }
    void setPreviewText(const String&) override {}
    int32_t readMark() override { return mark_; }
    void setReadMark(int32_t n) override { mark_ = n; }
    int32_t lastCheckCount() override { return checkCount_; }
    void setLastCheckCount(int32_t n) override { checkCount_ = n; }
    bool errorSeen() override { return false; }
    void setErrorSeen(bool) override { ++errors; }
    bool isHidden() override { return true; }
    void showNormal() override {}

private:
    Mailbox* folder_;
    int32_t mark_ = 0;
    int32_t checkCount_ = 0;
};

double kestoRun(const std::map<std::string, std::string>& env, const std::string& root, int pauseMs, int expected) {
    // Starts from an empty folder, so the count at the end covers this run's files alone.
    removeTree(root);
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/Scaricati").c_str(), 0700);
    Mailbox entry, folder;
    // The name is relative to the root passed to the checker below and must match the directory
    // just made.
    folder.setFolder("Scaricati", true);
    Pop3Access access;
    access.setUp("Bench", String(env.at("POP3_HOST")), "benchuser", String(env.at("BENCHUSER_PASS")),
                 std::stoi(env.at("POP3_PORT")));
    access.setMailbox(&entry);
    access.setLastCount(0);   // every message on the server is new
    DownloadWindow window(&folder);
    // Declared after access and window, so it is destroyed before them; it holds pointers to both.
    MailChecker checker(&access, &window, nullptr, String(root + "/"));
    checker.setHeaderPauseMs(pauseMs);
    window.checker = &checker;
    auto start = std::chrono::steady_clock::now();
    // The commands are queued in the order they depend on: a connection for the check, and the
    // check's listing for the download. Notices wait in the window's loop until pump() takes them.
    checker.postCommand(MailCommand::Connect, 0, 0);
    checker.postCommand(MailCommand::Check, 0, 0);
    checker.postCommand(MailCommand::RelayDownloadAll, 0, 0);
    window.pump();
    // Read before stop(), so shutting down the checker is not part of the time.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  kesto: connect and check %.3f s, copies %.3f s\n",
                std::chrono::duration<double>(window.checkDone - start).count(),
                seconds - std::chrono::duration<double>(window.checkDone - start).count());
    checker.stop(1000);
    int stored = countFiles(root + "/Scaricati");
    if (stored != expected) {
        std::fprintf(stderr, "kesto stored %d of %d messages; last lines:\n", stored, expected);
        for (const std::string& line : window.lastLines) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    return seconds;
}

double mpopRun(const std::map<std::string, std::string>& env, const std::string& root, int expected) {
    removeTree(root);
    ::mkdir(root.c_str(), 0700);
    // mkdir() makes one level at a time, so the parent comes first in the list.
    for (const char* sub : {"/Maildir", "/Maildir/cur", "/Maildir/new", "/Maildir/tmp"})
        ::mkdir((root + sub).c_str(), 0700);
    std::string config = root + "/mpoprc";
    {
        // "only_new off" and "keep off" make mpop fetch and delete the whole mailbox, the same
        // work as the other side. Its UID list lies under root and goes with it at the next run.
        // The inner block closes the file before mpop reads it.
        std::ofstream out(config);
        out << "defaults\ntls off\nauth user\n\naccount bench\nhost " << env.at("POP3_HOST") << "\nport "
            << env.at("POP3_PORT") << "\nuser benchuser\npassword " << env.at("BENCHUSER_PASS")
            << "\ndelivery maildir " << root << "/Maildir\nkeep off\nonly_new off\nuidls_file " << root
            << "/uidls\n";
    }
    ::chmod(config.c_str(), 0600);
    auto start = std::chrono::steady_clock::now();
    int status = bench::runProgram({"mpop", "--quiet", "-C", config, "bench"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both subdirectories count, since a delivered message may lie in either one.
    int stored = countFiles(root + "/Maildir/new") + countFiles(root + "/Maildir/cur");
    if (status != 0 || stored != expected)
        std::fprintf(stderr, "mpop exit %d, stored %d of %d messages\n", status, stored, expected);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    std::map<std::string, std::string> env = readEnv();
    if (env.empty() || !env.count("BENCHUSER_MAILDIR")) {
        std::fprintf(stderr, "the test servers are not running (scripts/test-servers.sh start)\n");
        return 1;
    }
    const std::string maildir = env.at("BENCHUSER_MAILDIR");
    const int uid = std::stoi(env.at("MAIL_UID"));
    bench::WorkDirectory work("kesto-download-bench");
    if (!work.ok()) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = work.path();
    long bytes = 0;
    // message() gives the same text for the same number, so this is the size of what fillMailbox()
    // will write.
    for (int i = 1; i <= count; ++i) bytes += static_cast<long>(message(i).size());
    std::printf("mailbox: %d messages, %.1f MB\n", count, bytes / 1048576.0);

    std::vector<double> kesto, kestoNoPause, mpop;
    for (int run = 0; run < runs; ++run) {
        // The three variants take turns within a run instead of running in blocks, so a slow
        // change in the machine's load spreads over all of them.
        fillMailbox(maildir, uid, count);
        kesto.push_back(kestoRun(env, root + "/kesto", 10, count));
        fillMailbox(maildir, uid, count);
        kestoNoPause.push_back(kestoRun(env, root + "/kesto", 0, count));
        fillMailbox(maildir, uid, count);
        mpop.push_back(mpopRun(env, root + "/mpop", count));
    }
    bench::Spread k = bench::spreadOf(kesto), k0 = bench::spreadOf(kestoNoPause), m = bench::spreadOf(mpop);
    std::printf("%d runs each\n", runs);
    std::printf("kesto download-all, 10 ms pause per listed header:   %s\n", bench::describe(k).c_str());
    std::printf("kesto download-all, pause only when the window lags: %s\n", bench::describe(k0).c_str());
    std::printf("mpop into a Maildir:                                 %s\n", bench::describe(m).c_str());
    // Above 1 means that kesto took longer: 3.0 s against 2.0 s prints 1.50.
    std::printf("median ratio kesto/mpop: %.2f (with pause), %.2f (without)\n", k.median / m.median,
                k0.median / m.median);
    return 0;
}
