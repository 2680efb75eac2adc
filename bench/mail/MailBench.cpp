// Parser and writer throughput of the message code against GMime 3 on the
// same generated corpora in the same run, beside the machine's read limit
// (reading the same files and finding their line ends with memchr, the least
// any parser must do), and the peak resident memory of parsing one very large
// message. Two corpora: one where half the messages carry base64
// attachments, and one of text alone, where header and line work dominates.
// Each figure is the median of several runs, with the fastest and slowest.
//
//   mail_bench [corpus MB = 300] [big message MB = 500] [runs = 5]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "BenchCorpus.h"
#include "GmimeWork.h"
#include "KestoWork.h"
#include "bench/BenchSupport.h"

namespace {

using bench::Spread;

// Reads every file in 64 KB blocks and counts its line ends: the floor
// under any parser of these files on this machine.
uint64_t readLimit(const std::vector<std::string>& paths) {
    static char buffer[1 << 16];
    uint64_t lines = 0;
    for (const std::string& path : paths) {
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(buffer + n - p))));
                 ++p)
                ++lines;
        ::close(fd);
    }
    return lines;
}

uint64_t totalSize(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& p : paths) total += std::filesystem::file_size(p);
    return total;
}

// Runs this program again in a child to parse one file, and returns the
// child's peak resident set in KB.
long peakRss(const char* self, const char* mode, const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, mode, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    // Child modes for the memory measurement.
    if (argc == 3 && std::strcmp(argv[1], "--parse-kesto") == 0) return kestoParse({argv[2]}) > 0 ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--parse-gmime") == 0) {
        gmimeStart();
        return gmimeParse({argv[2]}) > 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) return 0;

    uint64_t corpusMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300;
    uint64_t bigMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500;
    int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    bench::WorkDirectory work("kesto-mail-bench");
    if (!work.ok()) {
        std::perror("mkdtemp");
        return 1;
    }
    gmimeStart();
    std::printf("runs per figure: %d; work directory %s\n", runs, work.path().c_str());

    struct Corpus {
        const char* name;
        CorpusMix mix;
    };
    for (const Corpus& corpus : {Corpus{"with attachments", CorpusMix::WithAttachments},
                                 Corpus{"text only", CorpusMix::TextOnly}}) {
        std::string dir = work / (corpus.mix == CorpusMix::TextOnly ? "text" : "attachments");
        std::filesystem::create_directories(dir);
        auto paths = generateCorpus(dir, corpusMb << 20, 1, corpus.mix);
        double mb = double(totalSize(paths)) / (1 << 20);
        std::printf("\ncorpus %s: %zu messages, %.1f MB\n", corpus.name, paths.size(), mb);
        readLimit(paths);   // into the page cache for all three
        uint64_t kestoBytes = 0, gmimeBytes = 0, lines = 0;
        Spread limit = bench::timeRuns(runs, [&] { lines = readLimit(paths); });
        Spread kesto = bench::timeRuns(runs, [&] { kestoBytes = kestoParse(paths); });
        Spread gmime = bench::timeRuns(runs, [&] { gmimeBytes = gmimeParse(paths); });
        std::printf("  read + memchr      %s, %llu lines\n", bench::throughput(mb, limit).c_str(),
                    static_cast<unsigned long long>(lines));
        std::printf("  parse+decode kesto %s, %llu bytes decoded\n", bench::throughput(mb, kesto).c_str(),
                    static_cast<unsigned long long>(kestoBytes));
        std::printf("  parse+decode gmime %s, %llu bytes decoded\n", bench::throughput(mb, gmime).c_str(),
                    static_cast<unsigned long long>(gmimeBytes));
        std::printf("  median ratios: kesto/gmime speed %.2f, kesto time / read limit %.2f\n",
                    gmime.median / kesto.median, kesto.median / limit.median);
        std::filesystem::remove_all(dir);
    }

    std::string attachment = work / "attachment.bin";
    uint64_t attachmentMb = 200;
    generateRandomFile(attachment, attachmentMb << 20, 2);
    uint64_t kestoOut = 0, gmimeOut = 0;
    Spread kw = bench::timeRuns(runs, [&] { kestoOut = kestoWrite(attachment); });
    Spread gw = bench::timeRuns(runs, [&] { gmimeOut = gmimeWrite(attachment); });
    std::printf("\nwrite %llu MB attachment kesto %s, %llu bytes\n", static_cast<unsigned long long>(attachmentMb),
                bench::throughput(double(attachmentMb), kw).c_str(), static_cast<unsigned long long>(kestoOut));
    std::printf("write %llu MB attachment gmime %s, %llu bytes\n", static_cast<unsigned long long>(attachmentMb),
                bench::throughput(double(attachmentMb), gw).c_str(), static_cast<unsigned long long>(gmimeOut));
    std::printf("median write ratio kesto/gmime speed: %.2f\n", gw.median / kw.median);
    std::filesystem::remove(attachment);

    std::string big = work / "big.eml";
    generateBigMessage(big, bigMb << 20, 3);
    double bigSize = double(std::filesystem::file_size(big)) / (1 << 20);
    std::printf("\npeak RSS parsing one %.0f MB message: kesto %ld KB, gmime %ld KB (an idle run: %ld KB)\n", bigSize,
                peakRss(argv[0], "--parse-kesto", big), peakRss(argv[0], "--parse-gmime", big),
                peakRss(argv[0], "--idle", big));
    int bigRuns = runs < 3 ? runs : 3;
    Spread bk = bench::timeRuns(bigRuns, [&] { kestoParse({big}); });
    Spread bg = bench::timeRuns(bigRuns, [&] { gmimeParse({big}); });
    std::printf("big message parse+decode kesto %s\n", bench::throughput(bigSize, bk).c_str());
    std::printf("big message parse+decode gmime %s\n", bench::throughput(bigSize, bg).c_str());
    return 0;
}
