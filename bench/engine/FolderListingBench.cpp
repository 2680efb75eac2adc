// Listing a folder of many message files: FolderDirectory::list (and a
// FolderAccess connect) against the raw cost of reading that directory with
// a plain readdir loop. Prints milliseconds (best of several runs) and the
// heap the listing keeps.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/FolderAccess.h"
#include "mail/FolderDirectory.h"
#include "mail/FolderWriter.h"

namespace {

double millisecondsOf(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long plainReaddir(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    long n = 0;
    while (struct dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
    ::closedir(dir);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kesto-listing-bench";
    std::string folder = root + "/Grande";
    ::mkdir(root.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    // Messages written once and kept for later runs.
    std::string probe = folder + "/" + std::to_string(files) + ".eml";
    if (::access(probe.c_str(), F_OK) != 0) {
        std::printf("writing %d message files into %s...\n", files, folder.c_str());
        const std::string text = "From: a@example.com\r\nSubject: prova\r\n\r\ntesto\r\n";
        for (int i = 1; i <= files; ++i) {
            int fd = ::open((folder + "/" + std::to_string(i) + ".eml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::write(fd, text.data(), text.size()) < 0) return 1;
            ::close(fd);
        }
    }
    plainReaddir(folder);   // warm the directory cache for both

    constexpr int kRuns = 7;
    std::vector<double> raw, listing, connect;
    long rawCount = 0;
    int32_t listed = 0;
    size_t heap = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        rawCount = plainReaddir(folder);
        raw.push_back(millisecondsOf(start));

        size_t before = mallinfo2().uordblks;
        FolderDirectory directory;
        start = std::chrono::steady_clock::now();
        directory.list(String(folder + "/"), false);
        listing.push_back(millisecondsOf(start));
        listed = directory.count();
        heap = mallinfo2().uordblks - before;

        FolderAccess access;
        access.setUp(String(root + "/"), "Grande", true);
        start = std::chrono::steady_clock::now();
        access.connect();
        connect.push_back(millisecondsOf(start));
    }
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("files: %ld in the directory, %d listed\n", rawCount, listed);
    std::printf("plain readdir loop:        best %8.2f ms  median %8.2f ms\n", best(raw), median(raw));
    std::printf("FolderDirectory::list:     best %8.2f ms  median %8.2f ms  ratio %.2f\n", best(listing),
                median(listing), median(listing) / median(raw));
    std::printf("FolderAccess::connect:     best %8.2f ms  median %8.2f ms  ratio %.2f\n", best(connect),
                median(connect), median(connect) / median(raw));
    std::printf("heap kept by the listing:  %.2f MB (%.1f bytes per file)\n", heap / 1048576.0,
                static_cast<double>(heap) / (listed ? listed : 1));

    // New message files in that folder: the first lists it, the next ones
    // start from the numbers seen while the directory has not changed.
    constexpr int kNew = 200;
    std::vector<std::string> made;
    std::vector<double> creates;
    for (int i = 0; i < kNew; ++i) {
        FolderWriter writer;
        writer.setUp(String(root + "/"), "Grande");
        LineStream* out = nullptr;
        auto start = std::chrono::steady_clock::now();
        if (writer.createMessage(out) != 0) break;
        creates.push_back(millisecondsOf(start));
        out->writeLine("Subject: nuovo");
        writer.closeUnsynced();
        made.push_back(writer.path().str());
    }
    for (const std::string& path : made) ::unlink(path.c_str());
    if (!creates.empty())
        std::printf("FolderWriter::createMessage: first %.2f ms, next ones median %.3f ms\n", creates[0],
                    median(std::vector<double>(creates.begin() + 1, creates.end())));
    return 0;
}
