// The message window with big messages, timed as the user sees it.
//
//   message_window_bench BIG.eml [RUNS [big|text]]
//       BIG.eml: make_big_message.py BIG.eml --crlf (51 MB, one 36 MiB
//       base64 attachment). Per run: the floor (read the file, decode the
//       base64 part, write it to a temporary file: what any program must do
//       to have the attachment as a file), then the window opened on the
//       file until the load is over and the text shows, with the growth of
//       resident memory and the longest pause of the GUI thread meanwhile.
//       Then the same for a message with a 10 MB text body (made here).
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include "base/FileStream.h"
#include "bench/BenchSupport.h"
#include "tests/windows/message/MessageWindowFixture.h"

namespace {

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return 0;
}

// The floor: one pass over the file in 1 MiB reads; the lines of the base64
// part decoded with a plain table and written out in 1 MiB blocks.
double floorSeconds(const std::string& path, const std::string& out) {
    return bench::secondsOf([&] {
        static int8_t table[256];
        static bool made = false;
        if (!made) {
            std::fill(std::begin(table), std::end(table), -1);
            const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(a[i])] = static_cast<int8_t>(i);
            made = true;
        }
        int in = ::open(path.c_str(), O_RDONLY);
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> buffer(1 << 20), decoded;
        decoded.reserve(1 << 21);
        std::string carry;
        bool inBody = false;
        uint32_t bits = 0;
        int count = 0;
        ssize_t got;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
            carry.append(buffer.data(), static_cast<size_t>(got));
            size_t at = 0, end;
            while ((end = carry.find("\r\n", at)) != std::string::npos) {
                std::string_view line(carry.data() + at, end - at);
                at = end + 2;
                if (!inBody) {
                    // The attachment's body starts after its headers' blank line.
                    if (line.rfind("Content-Transfer-Encoding: base64", 0) == 0) inBody = true;
                    continue;
                }
                if (line.empty()) continue;
                if (line[0] == '-') {
                    inBody = false;
                    continue;
                }
                for (char c : line) {
                    int8_t v = table[static_cast<unsigned char>(c)];
                    if (v < 0) continue;
                    bits = (bits << 6) | static_cast<uint32_t>(v);
                    if (++count == 4) {
                        decoded.push_back(static_cast<char>(bits >> 16));
                        decoded.push_back(static_cast<char>(bits >> 8));
                        decoded.push_back(static_cast<char>(bits));
                        count = 0;
                        bits = 0;
                    }
                }
                if (decoded.size() >= (1 << 20)) {
                    if (::write(fd, decoded.data(), decoded.size()) < 0) perror("write");
                    decoded.clear();
                }
            }
            carry.erase(0, at);
        }
        if (!decoded.empty() && ::write(fd, decoded.data(), decoded.size()) < 0) perror("write");
        ::close(fd);
        ::close(in);
    });
}

// The longest gap between two ticks of a 5 ms timer on the GUI thread.
class PauseMeter {
public:
    PauseMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto now = std::chrono::steady_clock::now();
            if (started_) longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
            started_ = true;
            last_ = now;
        });
        timer_.start();
    }
    double longestMs() const { return longest_ * 1000; }

private:
    QTimer timer_;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
};

struct Opening {
    double seconds = 0;
    double rssGrowthMb = 0;
    double longestPauseMs = 0;
    size_t textLength = 0;
    size_t rows = 0;
};

// Opens the window on the file as a folder's message is opened, until the
// load is over and the text box shows the text.
Opening openWindow(TestApp& app, const std::string& path) {
    Opening o;
    FileStream file;
    file.open(String(path), FileStream::ReadShared);
    CountingLoan loan;
    MessageWindowParams p;
    p.newMessage = false;
    p.source = &file;
    p.sourceSize = file.size();
    p.loan = &loan;
    const long before = statusKb("VmRSS:");
    long peak = before;
    PauseMeter meter;
    std::unique_ptr<OpenWindow> w;
    o.seconds = bench::secondsOf([&] {
        w = std::make_unique<OpenWindow>(app, p);
        spinUntil([&] {
            peak = std::max(peak, statusKb("VmRSS:"));
            return loan.count > 0 && !progressDialog() && w->w && w->w->textBox().textLength() > 0;
        }, 120000);
    });
    peak = std::max(peak, statusKb("VmRSS:"));
    o.longestPauseMs = meter.longestMs();
    o.rssGrowthMb = (peak - before) / 1024.0;
    o.textLength = static_cast<size_t>(w->w->textBox().textLength());
    o.rows = w->rows(kAttachmentList).size();
    w->w->setModified(false);
    w.reset();
    return o;
}

std::string textMessage(size_t megabytes) {
    std::string m = crlf({"From: Bruno <bruno@kesto.test>", "To: anna@kesto.test", "Subject: Verbale",
                          "Content-Type: text/plain", ""});
    const std::string line = "Riga del verbale della riunione, con qualche parola in piu' per farla lunga. 0123456789";
    while (m.size() < megabytes * 1000 * 1000) m += line + "\r\n";
    return m;
}

void report(const char* what, const std::vector<Opening>& runs, const bench::Spread& floor) {
    std::vector<double> t, rss, pause;
    for (const Opening& o : runs) {
        t.push_back(o.seconds);
        rss.push_back(o.rssGrowthMb);
        pause.push_back(o.longestPauseMs);
    }
    bench::Spread s = bench::spreadOf(t);
    std::printf("%s: window %s", what, bench::describe(s).c_str());
    if (floor.median > 0) std::printf(", %.2fx the floor", s.median / floor.median);
    std::printf("\n  resident memory growth %s, longest GUI pause %s, text %zu chars, %zu attachment rows\n",
                bench::describe(bench::spreadOf(rss), "MB").c_str(),
                bench::describe(bench::spreadOf(pause), "ms").c_str(), runs.back().textLength, runs.back().rows);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: message_window_bench BIG.eml [RUNS]\n");
        return 2;
    }
    const std::string big = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string only = argc > 3 ? argv[3] : "";   // "big" or "text": one of the two
    guiTestLoop();
    bench::WorkDirectory work("message-bench");
    TestApp app;

    // The window's own cost: the same opening on a message of a few lines.
    const std::string small = work / "piccolo.eml";
    writeFile(small, crlf({"From: Bruno <bruno@kesto.test>", "Subject: Breve", "", "Ciao"}));
    std::vector<Opening> smallOpenings;
    for (int i = 0; i < runs; ++i) smallOpenings.push_back(openWindow(app, small));
    report("a short message (the window itself)", smallOpenings, bench::Spread());
    if (only != "text") {
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) floors.push_back(floorSeconds(big, work / "floor.bin"));
    const bench::Spread floor = bench::spreadOf(floors);
    std::printf("floor (read, decode base64, write the attachment): %s\n", bench::describe(floor).c_str());
    std::vector<Opening> openings;
    for (int i = 0; i < runs; ++i) openings.push_back(openWindow(app, big));
    report("51 MB message, 36 MiB attachment", openings, floor);
    }
    if (only == "big") return 0;
    std::vector<Opening> openings;
    const std::string text = work / "testo.eml";
    writeFile(text, textMessage(10));
    std::vector<double> reads;
    for (int i = 0; i < runs; ++i)
        reads.push_back(bench::secondsOf([&] {
            String content;
            readWholeFile(String(text), content);
        }));
    const bench::Spread readFloor = bench::spreadOf(reads);
    std::printf("floor (read the 10 MB file): %s\n", bench::describe(readFloor).c_str());
    for (int i = 0; i < runs; ++i) openings.push_back(openWindow(app, text));
    report("10 MB text body", openings, bench::Spread());
    return 0;
}
