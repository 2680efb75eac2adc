// Transfer speed of the POP3 and NNTP clients against the real servers,
// compared with curl's POP3 support on the same Dovecot and with a minimal
// raw client on the same INN:
//   - RETR of one 50 MB message,
//   - TOP n 0 of 1000 messages over one connection,
//   - XOVER of at least 10,000 articles;
// and the two POP3 transfers again over TLS (the POP3S port of the test
// servers), against curl's pop3s:// on the same port and against the same
// transfer in plain text.
// Usage: scripts/test-servers.sh start; build/bench/net/net_bench [articles]
// It fills benchuser's Maildir and the group local.bench itself (posting
// the articles the group lacks), then prints each time (median with min and
// max of 5 runs) and the ratios of the medians. curl is started directly,
// with its request list in a private work directory.

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include "bench/BenchSupport.h"
#include "mail/Message.h"
#include "net/NntpClient.h"
#include "net/Pop3Client.h"
#include "net/TlsPolicy.h"

namespace {

// Times POP3 and NNTP transfers through the program's own clients and through a reference, then
// prints the median times and their ratios. Settings go from servers.env into this map, and
// value() hands them to the logins, URLs and curl options. main fills the mailbox and the group
// before timing, because the runs address messages by number: 1 is the big one, 2 to 1001 the
// small ones. overTls is shared by popLogin, popUrl and curlCommand, so main sets it before each
// POP3 pass. A failed step ends the process through check(), so a printed figure comes from runs
// whose checks passed.
std::map<std::string, std::string> env;

// A missing key ends the program with status 2, while a failed step in check() gives 1. The result
// is a copy, so a c_str() taken from it lasts only until the end of that statement.
std::string value(const std::string& key) {
    auto it = env.find(key);
    if (it == env.end()) {
        std::fprintf(stderr, "servers.env has no %s: start scripts/test-servers.sh first\n", key.c_str());
        std::exit(2);
    }
    return it->second;
}

// An unset and an empty variable both select the default directory. A file that cannot be opened
// leaves the map empty, and the first value() call then reports it.
void loadEnv() {
    const char* dir = std::getenv("KESTO_TEST_SERVERS_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : "/tmp/kesto-test-servers") + "/servers.env");
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' separates, so "A=b=c" gives key A with value "b=c". Lines without one
        // are skipped, and spaces or quotes stay part of the value.
        auto eq = line.find('=');
        if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

// User plus system time of this process. RUSAGE_SELF leaves out child processes, so curl's work is
// not in the figure.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr int kRuns = 5;

// Wall times of `kRuns` runs; `cpu` gets this process's processor time per run.
bench::Spread timed(const std::function<void()>& work, double* cpu = nullptr) {
    double before = cpuSeconds();
    bench::Spread s = bench::timeRuns(kRuns, work);
    // This is an average, unlike the median of the wall times: 1.5 s of processor time over 5 runs
    // gives 0.3 s.
    if (cpu) *cpu = (cpuSeconds() - before) / kRuns;
    return s;
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

bool overTls = false;   // the POP3 runs go to the POP3S port

void popLogin(Pop3Client& client) {
    if (overTls) {
        // popUrl names the same host for TLS, so both clients ask for localhost on the POP3S port.
        client.setUp("bench", "localhost", "benchuser", String(value("BENCHUSER_PASS")), std::stoi(value("POP3S_PORT")));
        client.setTlsMode(TlsMode::Implicit);
    } else {
        client.setUp("bench", String(value("POP3_HOST")), "benchuser", String(value("BENCHUSER_PASS")),
                     std::stoi(value("POP3_PORT")));
    }
    // The && keeps login() from being tried on a connection that failed.
    check(client.connect() == 0 && client.login() == 0, "POP3 log-in");
}

// Delivers as Maildir asks: the file is written under tmp/ and then renamed into new/, so the
// server never sees a half-written message.
void writeMaildirFile(const std::string& maildir, int n, const std::string& text) {
    // The offset keeps the numbers at seven digits, so sorting by text is also sorting by number:
    // 1000002 comes before 1000010.
    std::string name = std::to_string(1000000 + n) + ".bench";   // sorted: delivery order
    std::string tmp = maildir + "/tmp/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before chown and rename.
    std::ofstream(tmp, std::ios::binary) << text;
    int uid = std::stoi(value("MAIL_UID"));
    // Only root may give a file to another user. Run as anyone else, the file keeps the owner who
    // started the benchmark.
    if (geteuid() == 0) check(chown(tmp.c_str(), uid, uid) == 0, "chown");
    check(rename(tmp.c_str(), (maildir + "/new/" + name).c_str()) == 0, "rename into new/");
}

// benchuser: message 1 of 50 MB, then 1000 messages with ordinary headers.
void fillMailbox() {
    Pop3Client client;
    popLogin(client);
    check(client.stat() == 0, "STAT");
    // 1001 is the big message plus the 1000 small ones. The count alone decides that an earlier
    // run's mailbox can be reused.
    if (client.messageCount() == 1001) {
        client.quit();
        return;
    }
    // POP3 numbers stay fixed during a session, so counting upwards skips nothing. The server
    // removes the marked messages at QUIT, hence the quit() before new files are written.
    for (uint32_t n = 1; n <= client.messageCount(); ++n) client.remove(static_cast<int32_t>(n));
    client.quit();
    std::string maildir = value("BENCHUSER_MAILDIR");
    std::string big = "From: big@example.com\nSubject: fifty megabytes\n\n";
    std::string line(75, 'b');
    // A line is 76 bytes with its newline. Every hundredth starts with a dot and has 77, so the
    // transfer also exercises POP3's doubling of leading dots. The loop stops at the first size of
    // 50,000,000 or more.
    for (int i = 0; big.size() < 50u * 1000 * 1000; ++i) big += (i % 100 == 0 ? "." : "") + line + "\n";
    // Number 0 gives the lowest file name, which puts this message first; main fetches it as
    // message 1.
    writeMaildirFile(maildir, 0, big);
    for (int n = 1; n <= 1000; ++n) {
        std::string m = "Return-Path: <a@example.com>\nReceived: from localhost by example.com; Tue, 22 Dec 2026\n"
                        "From: Sender " + std::to_string(n) + " <sender@example.com>\nTo: benchuser@localhost\n"
                        "Subject: message number " + std::to_string(n) + "\nDate: Tue, 22 Dec 2026 06:00:00 +0100\n"
                        "Message-ID: <" + std::to_string(n) + "@bench.example.com>\nMIME-Version: 1.0\n"
                        "Content-Type: text/plain; charset=iso-8859-1\n\n";
        for (int i = 0; i < 40; ++i) m += "body line " + std::to_string(i) + " of a small message\n";
        writeMaildirFile(maildir, n, m);
    }
}

// A negative topLines asks for RETR, and zero or more for TOP with that many body lines. The
// response is read to its end, which lets the next command use the same connection.
void ours(int32_t n, int32_t topLines, Pop3Client& client, uint64_t& bytes) {
    int32_t rc = topLines < 0 ? client.retrieve(n) : client.top(n, topLines);
    check(rc == 0, "RETR/TOP");
    String line;
    while (client.readLine(line)) bytes += line.size() + 2;
    // readLine() returns false at the end of the response and also after a failure, so this tells
    // a complete message from a broken one.
    check(!client.readFailed(), "the whole response");
}

// The URL ends in a slash so that a message number can follow: appending "1" makes curl retrieve
// message 1.
std::string popUrl() {
    if (overTls) return "pop3s://benchuser:" + value("BENCHUSER_PASS") + "@localhost:" + value("POP3S_PORT") + "/";
    return "pop3://benchuser:" + value("BENCHUSER_PASS") + "@" + value("POP3_HOST") + ":" + value("POP3_PORT") + "/";
}

std::vector<std::string> curlCommand(std::vector<std::string> args) {
    std::vector<std::string> all = {"curl", "-s"};
    if (overTls) all.insert(all.end(), {"--cacert", value("TLS_CA_FILE")});
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// A curl that exits with an error ends the benchmark, so a quick failure cannot pass for a fast
// transfer.
void run(const std::vector<std::string>& args) { check(bench::runProgram(args) == 0, args[0].c_str()); }

// --- NNTP
int32_t groupArticles(NntpClient& client, int32_t& first, int32_t& last) {
    check(client.selectGroup("local.bench") == 0, "GROUP local.bench");
    first = client.firstArticle();
    last = client.lastArticle();
    return client.groupCount();
}

void newsConnect(NntpClient& client) {
    client.setUp("bench", String(value("NNTP_HOST")), std::stoi(value("NNTP_PORT")), false, "", "");
    client.setPrintTrace(false);
    check(client.connect() == 0, "NNTP connect");
}

// Posts only the difference: with 9,990 articles present and 10,000 wanted, n runs from 9990 to
// 9999. A group that is already large enough gets nothing.
void fillGroup(int32_t wanted) {
    NntpClient client;
    newsConnect(client);
    int32_t first, last;
    int32_t have = groupArticles(client, first, last);
    for (int32_t n = have; n < wanted; ++n) {
        check(client.post() == 0, "POST");
        // Message-IDs must be unique on a server, so the process id separates the articles of
        // different runs that use the same n.
        std::string id = std::to_string(n) + "." + std::to_string(getpid());
        client.postLine(String("From: Poster <poster@example.com>"));
        client.postLine(String("Newsgroups: local.bench"));
        client.postLine(String("Subject: =?iso-8859-1?Q?articolo_numero_" + std::to_string(n) + "?="));
        client.postLine(String("Message-ID: <" + id + "@bench.example.com>"));
        if (n > 0) client.postLine(String("References: <" + std::to_string(n - 1) + "." + std::to_string(getpid()) +
                                          "@bench.example.com> <thread-root@bench.example.com>"));
        // The empty line ends the headers; what follows is the body.
        client.postLine(String(""));
        client.postLine(String("text of the article"));
        check(client.endPost() == 0, "end of POST");
        // Progress goes to stderr, which keeps stdout for the results.
        if ((n + 1) % 1000 == 0) std::fprintf(stderr, "  %d articles\n", n + 1);
    }
    client.quit();
}

// The minimal client: the XOVER response as raw bytes, up to its end.
uint64_t rawXover(int32_t first, int32_t last) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(value("NNTP_PORT"))));
    // Only a numeric IPv4 address works here, since inet_aton does not look up names.
    inet_aton(value("NNTP_HOST").c_str(), &address.sin_addr);
    check(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "raw connect");
    int one = 1;
    // Without Nagle's delay the short commands leave at once, so the wait does not count against
    // this client.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    static char buffer[1 << 18];
    // Receives until the data ends with the given bytes, and returns how many bytes came in. It
    // looks only at the end of each received piece, which is enough because the server sends
    // nothing more until the next command.
    auto readUntil = [&](const char* end, size_t endLength) {
        uint64_t total = 0;
        char tail[8] = {};
        size_t tailLength = 0;
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            check(n > 0, "raw recv");
            total += static_cast<uint64_t>(n);
            std::string edge(tail, tailLength);
            // The saved tail joins the newest bytes, so an end split over two reads is still
            // found: "\r\n." followed by "\r\n" matches the five bytes. The end mark may be at
            // most 8 bytes long.
            edge.append(buffer + (n > 8 ? n - 8 : 0), static_cast<size_t>(n > 8 ? 8 : n));
            if (edge.size() >= endLength && edge.compare(edge.size() - endLength, endLength, end) == 0) return total;
            tailLength = std::min<size_t>(edge.size(), 8);
            std::memcpy(tail, edge.data() + edge.size() - tailLength, tailLength);
        }
    };
    // The server speaks first, so its greeting is taken before GROUP is sent.
    readUntil("\r\n", 2);
    std::string commands = "GROUP local.bench\r\n";
    ::send(fd, commands.data(), commands.size(), 0);
    readUntil("\r\n", 2);
    commands = "XOVER " + std::to_string(first) + "-" + std::to_string(last) + "\r\n";
    ::send(fd, commands.data(), commands.size(), 0);
    // A dot alone on a line ends the list. The total includes the status line and that dot.
    uint64_t total = readUntil("\r\n.\r\n", 5);
    ::close(fd);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering shows each result as it is ready, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    loadEnv();
    int32_t articles = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::printf("filling the mailbox...\n");
    fillMailbox();
    std::printf("filling local.bench up to %d articles...\n", articles);
    fillGroup(articles);

    bench::WorkDirectory work("kesto-net-bench");
    check(work.ok(), "mkdtemp");

    // The POP3 transfers, in plain text and then over TLS.
    // Our client trusts the servers' test authority as curl's --cacert does.
    setenv("SSL_CERT_FILE", value("TLS_CA_FILE").c_str(), 1);
    bench::Spread plainRetr, plainTop;
    double cpu = 0;
    // Plain text must be the first pass, because the TLS pass compares its medians with plainRetr
    // and plainTop.
    for (int pass = 0; pass < 2; ++pass) {
        overTls = pass == 1;
        const char* label = overTls ? "TLS: " : "";
    // RETR of the 50 MB message.
        uint64_t bytes = 0;
        bench::Spread oursRetr = timed([&] {
            Pop3Client client;
            popLogin(client);
            // Reset in each run, so the printed size is that of one transfer and not the sum of
            // five.
            bytes = 0;
            ours(1, -1, client, bytes);
            client.quit();
        }, &cpu);
        bench::Spread curlRetr = timed([&] { run(curlCommand({"-o", "/dev/null", popUrl() + "1"})); });
        std::printf("%sRETR 50 MB (%llu bytes), %d runs:\n  ours %s, client cpu %.3f s\n  curl %s\n  ours/curl %.2f\n", label,
                    static_cast<unsigned long long>(bytes), kRuns, bench::describe(oursRetr).c_str(), cpu,
                    bench::describe(curlRetr).c_str(), oursRetr.median / curlRetr.median);

        // TOP n 0 of messages 2..1001 over one connection each.
        bench::Spread oursTop = timed([&] {
            Pop3Client client;
            popLogin(client);
            uint64_t b = 0;
            for (int32_t n = 2; n <= 1001; ++n) ours(n, 0, client, b);
            client.quit();
        }, &cpu);
        const std::string curlConfig = work / (overTls ? "curl-tls.cfg" : "curl.cfg");
        {
            // The block closes the stream, so the whole list is on disk before curl reads it.
            std::ofstream config(curlConfig);
            for (int n = 2; n <= 1001; ++n) {
                config << "url = \"" << popUrl() << "\"\nrequest = \"TOP " << n << " 0\"\noutput = \"/dev/null\"\n";
                // "next" starts every request afresh: each needs the authority.
                if (overTls) config << "cacert = \"" << value("TLS_CA_FILE") << "\"\n";
                // No "next" after the last request, as it would open another one without a URL.
                if (n < 1001) config << "next\n";
            }
        }
        ::chmod(curlConfig.c_str(), 0600);   // it holds the password
        bench::Spread curlTop = timed([&] { run(curlCommand({"-K", curlConfig})); });
        std::printf("%sTOP n 0 x1000, %d runs:\n  ours %s, client cpu %.3f s\n  curl %s\n  ours/curl %.2f\n", label, kRuns,
                    bench::describe(oursTop).c_str(), cpu, bench::describe(curlTop).c_str(),
                    oursTop.median / curlTop.median);


        if (!overTls) {
            plainRetr = oursRetr;
            plainTop = oursTop;
        } else {
            // Medians of 1.10 s over TLS and 1.00 s in plain text print as +10.0 %.
            std::printf("TLS cost: RETR %+.1f %%, TOP %+.1f %% (medians against plain text)\n",
                        100 * (oursRetr.median / plainRetr.median - 1), 100 * (oursTop.median / plainTop.median - 1));
        }
    }
    overTls = false;

    // XOVER of the whole group.
    int32_t first = 0, last = 0;
    {
        // The article range is read once, outside the timing, so both clients ask for the same
        // one.
        NntpClient client;
        newsConnect(client);
        groupArticles(client, first, last);
        client.quit();
    }
    uint64_t rawBytes = 0;
    bench::Spread raw = timed([&] { rawBytes = rawXover(first, last); });
    int32_t lines = 0;
    bench::Spread oursXover = timed([&] {
        NntpClient client;
        newsConnect(client);
        int32_t f, l;
        // XOVER works on the group selected on its own connection, so each run selects it again; f
        // and l are not used for the range.
        groupArticles(client, f, l);
        check(client.listOverviews(first, last) == 0, "XOVER");
        Message message;
        bool done = false;
        lines = 0;
        for (;;) {
            // The result is checked before done, so an error is not taken for the end of the list.
            check(client.nextOverview(message, done) == 0, "overview line");
            if (done) break;
            ++lines;
        }
        client.quit();
    }, &cpu);
    std::printf("XOVER %d articles (%llu bytes), %d runs:\n  ours %s, client cpu %.3f s\n  raw  %s\n  ours/raw %.2f\n",
                lines, static_cast<unsigned long long>(rawBytes), kRuns, bench::describe(oursXover).c_str(), cpu,
                bench::describe(raw).c_str(), oursXover.median / raw.median);
    return 0;
}
