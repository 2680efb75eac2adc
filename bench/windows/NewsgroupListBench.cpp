// The newsgroup list dialog with a server of many groups (a small listing
// server in this process, on loopback): "Aggiorna" until the list is saved
// (fsynced) and every row is in the view, and search keystrokes until the
// first screen of hits and until the last hit is shown; beside them, the
// raw LIST read of the same server by a minimal client, the floor.
//
//   windows_newsgroup_list_bench [groups = 100000] [runs = 5]

#include <QApplication>
#include <QLineEdit>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "base/WindowThread.h"
#include "bench/BenchSupport.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "windows/config/NewsgroupDownloader.h"
#include "windows/config/NewsgroupListDialog.h"

namespace {

// Answers MODE READER, LIST and QUIT on every connection, one at a time;
// anything else (CAPABILITIES) is unknown here.
class ListingServer {
public:
    explicit ListingServer(int groups) {
        for (int i = 0; i < groups; ++i) listing_ += "it.gruppo.numero." + std::to_string(i) + " 1000 1 y\r\n";
        listing_ += ".\r\n";
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                serve(c);
                ::close(c);
            }
        });
    }
    ~ListingServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    size_t listingBytes() const { return listing_.size(); }
    int port = 0;

private:
    void serve(int c) {
        auto say = [&](const std::string& s) { ::send(c, s.data(), s.size(), MSG_NOSIGNAL); };
        say("200 ready\r\n");
        std::string in;
        char b[256];
        for (;;) {
            size_t eol;
            while ((eol = in.find("\r\n")) == std::string::npos) {
                ssize_t n = ::recv(c, b, sizeof b, 0);
                if (n <= 0) return;
                in.append(b, size_t(n));
            }
            std::string line = in.substr(0, eol);
            in.erase(0, eol + 2);
            if (line == "LIST") say("215 list\r\n" + listing_);
            else if (line == "QUIT") return say("205 bye\r\n");
            else if (line == "MODE READER") say("200 reader\r\n");
            else say("500 unknown command\r\n");
        }
    }
    std::string listing_;
    int fd_ = -1;
    std::thread thread_;
};

// The minimal client: LIST read as raw bytes up to its final dot.
size_t rawList(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
    static char buffer[1 << 18];
    std::string tail;
    size_t total = 0;
    auto until = [&](const char* end) {
        tail.clear();
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            total += size_t(n);
            tail.append(buffer + (n > 8 ? n - 8 : 0), size_t(n > 8 ? 8 : n));
            if (tail.size() > 16) tail.erase(0, tail.size() - 16);
            if (tail.size() >= strlen(end) && tail.compare(tail.size() - strlen(end), strlen(end), end) == 0) return;
        }
    };
    until("\r\n");
    ::send(fd, "LIST\r\n", 6, 0);
    until("\r\n.\r\n");
    ::send(fd, "QUIT\r\n", 6, 0);
    ::close(fd);
    return total;
}

NewsgroupListDialog* shown = nullptr;

// The rows the status line counts ("N gruppi" or "N gruppi su T"); -1 while
// it shows something else. The list view itself belongs to the dialog's thread.
int shownRows(NewsgroupListDialog& d) {
    std::string s = d.itemText(NewsgroupListDialog::Status).str();
    if (s.find(" gruppi") == std::string::npos || s.empty() || s[0] < '0' || s[0] > '9') return -1;
    return std::atoi(s.c_str());
}
std::string lastStatus() { return shown ? shown->itemText(NewsgroupListDialog::Status).str() : std::string(); }

// Serves the window's hand-overs until `done`; a step that cannot finish
// ends the program rather than hanging it.
void spinUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            std::fprintf(stderr, "a step did not finish within 30 s (status \"%s\")\n", lastStatus().c_str());
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        gui::serveHandOvers();
    }
}

class DialogThread : public WindowThread {
public:
    explicit DialogThread(NewsgroupListDialog& d) : dialog_(d) {}
    ~DialogThread() override { gui::waitUntil([this] { return !threadAlive(); }, -1); }
protected:
    void run() override { dialog_.run(nullptr); }
private:
    NewsgroupListDialog& dialog_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int groups = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::WorkDirectory work("kesto-newsgroup-list-bench");
    if (!work.ok()) return 1;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop loop;
    ListingServer server(groups);
    std::printf("%d groups, LIST response %.1f MB, %d runs\n", groups, server.listingBytes() / 1048576.0, runs);

    size_t bytes = 0;
    bench::Spread raw = bench::timeRuns(runs, [&] { bytes = rawList(server.port); });
    std::printf("raw LIST read (%zu bytes):                 %s\n", bytes, bench::describe(raw, "ms", 1000).c_str());

    ServerSettings s;
    s.active = true;
    s.host = "127.0.0.1";
    s.port = server.port;
    NewsgroupListDialog dialog(s, String(work / "Kesto.bench.ngl"), true);
    shown = &dialog;
    DialogThread thread(dialog);
    thread.start();
    spinUntil([&] { return dialog.isModal() && dialog.itemText(NewsgroupListDialog::Status).endsWith("gruppi"); });

    bench::Spread download = bench::timeRuns(runs, [&] {
        const int before = dialog.finishedDownloads();
        dialog.checkItem(NewsgroupListDialog::OnlyNew, false);   // the whole list each time
        dialog.post(WM_COMMAND, makeCommandParam(NewsgroupListDialog::Update, BN_CLICKED), 0);
        spinUntil([&] { return dialog.finishedDownloads() > before && shownRows(dialog) == groups; });
    });
    std::printf("download, save (fsync) and every row shown: %s\n", bench::describe(download, "ms", 1000).c_str());
    std::printf("  median ratio to the raw read: %.1f\n", download.median / raw.median);

    // Keystrokes: a needle with many hits (first screen, then all of them)
    // and one with few (the whole scan).
    struct Needle {
        const char* text;
        int hits;
    };
    const int manyHits = [&] {
        int n = 0;
        for (int i = 0; i < groups; ++i) n += std::to_string(i).find('7') == 0;
        return n;
    }();
    for (const Needle& needle : {Needle{"numero.7", manyHits}, Needle{"numero.99999", groups > 99999 ? 1 : 0}}) {
        std::vector<double> first, all;
        for (int run = 0; run < runs; ++run) {
            // Typing: the text changes and the dialog is told, as a keystroke does.
            dialog.setItemText(NewsgroupListDialog::Search, "x");   // another text, so the next one searches
            dialog.post(NewsgroupListDialog::SearchChanged, 0, 0);
            const std::string none = "0 gruppi su " + std::to_string(groups);
            spinUntil([&] { return dialog.itemText(NewsgroupListDialog::Status).str() == none; });
            auto start = std::chrono::steady_clock::now();
            dialog.setItemText(NewsgroupListDialog::Search, needle.text);
            dialog.post(NewsgroupListDialog::SearchChanged, 0, 0);
            const int screen = std::min(needle.hits, int(NewsgroupDownloader::kFirstHits));
            spinUntil([&] { return shownRows(dialog) >= screen; });
            first.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const std::string done = std::to_string(needle.hits) + " gruppi su " + std::to_string(groups);
            spinUntil([&] { return dialog.itemText(NewsgroupListDialog::Status).str() == done; });
            all.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("search \"%s\" (%d hits): first screen %s, all shown %s\n", needle.text, needle.hits,
                    bench::describe(bench::spreadOf(first), "ms", 1000).c_str(),
                    bench::describe(bench::spreadOf(all), "ms", 1000).c_str());
    }
    dialog.endModal(2);
    gui::waitUntil([&] { return !thread.threadAlive(); }, -1);
    gui::shutdownGui();
    return 0;
}
