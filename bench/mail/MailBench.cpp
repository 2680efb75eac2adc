// Parser and writer throughput of the message code against GMime 3 on the
// same generated corpus in the same run, and the peak resident memory of
// parsing one very large message.
//
//   mail_bench [corpus MB = 300] [big message MB = 500] [work directory]

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include "BenchCorpus.h"
#include "GmimeWork.h"
#include "KestoWork.h"

namespace {

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of `runs`: the first run also warms the page cache.
double best(int runs, const std::function<void()>& work) {
    double t = 1e30;
    for (int i = 0; i < runs; ++i) t = std::min(t, seconds(work));
    return t;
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
    std::string work = argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "kesto-mail-bench").string();
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "/corpus");
    gmimeStart();

    std::printf("generating %llu MB corpus in %s ...\n", static_cast<unsigned long long>(corpusMb), work.c_str());
    auto paths = generateCorpus(work + "/corpus", corpusMb << 20, 1);
    double mb = double(totalSize(paths)) / (1 << 20);
    std::printf("corpus: %zu messages, %.1f MB\n", paths.size(), mb);

    uint64_t kestoBytes = 0, gmimeBytes = 0;
    double kesto = best(3, [&] { kestoBytes = kestoParse(paths); });
    double gmime = best(3, [&] { gmimeBytes = gmimeParse(paths); });
    std::printf("parse+decode  kesto %8.1f MB/s (%.2f s, %llu bytes decoded)\n", mb / kesto, kesto,
                static_cast<unsigned long long>(kestoBytes));
    std::printf("parse+decode  gmime %8.1f MB/s (%.2f s, %llu bytes decoded)\n", mb / gmime, gmime,
                static_cast<unsigned long long>(gmimeBytes));
    std::printf("parse ratio kesto/gmime: %.2f\n", gmime / kesto);

    std::string attachment = work + "/attachment.bin";
    uint64_t attachmentMb = 200;
    generateRandomFile(attachment, attachmentMb << 20, 2);
    uint64_t kestoOut = 0, gmimeOut = 0;
    double kw = best(3, [&] { kestoOut = kestoWrite(attachment); });
    double gw = best(3, [&] { gmimeOut = gmimeWrite(attachment); });
    std::printf("write %llu MB attachment  kesto %8.1f MB/s (%.2f s, %llu bytes)\n",
                static_cast<unsigned long long>(attachmentMb), attachmentMb / kw, kw, static_cast<unsigned long long>(kestoOut));
    std::printf("write %llu MB attachment  gmime %8.1f MB/s (%.2f s, %llu bytes)\n",
                static_cast<unsigned long long>(attachmentMb), attachmentMb / gw, gw, static_cast<unsigned long long>(gmimeOut));
    std::printf("write ratio kesto/gmime: %.2f\n", gw / kw);
    std::filesystem::remove(attachment);

    std::string big = work + "/big.eml";
    generateBigMessage(big, bigMb << 20, 3);
    double bigSize = double(std::filesystem::file_size(big)) / (1 << 20);
    std::printf("peak RSS parsing one %.0f MB message: kesto %ld KB, gmime %ld KB (an idle run: %ld KB)\n", bigSize,
                peakRss(argv[0], "--parse-kesto", big), peakRss(argv[0], "--parse-gmime", big),
                peakRss(argv[0], "--idle", big));
    double bk = seconds([&] { kestoParse({big}); });
    double bg = seconds([&] { gmimeParse({big}); });
    std::printf("big message parse+decode  kesto %.1f MB/s, gmime %.1f MB/s\n", bigSize / bk, bigSize / bg);
    std::filesystem::remove_all(work);
    return 0;
}
