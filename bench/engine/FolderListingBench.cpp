// Listing a folder of many message files: FolderDirectory::list (and a
// FolderAccess connect) against the raw cost of reading that directory with
// a plain readdir loop. Prints milliseconds (median, min and max of several
// runs) and the heap the listing keeps. The folder is written afresh into a
// private work directory each time.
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
#include "bench/BenchSupport.h"
#include "engine/FolderAccess.h"
#include "mail/FolderDirectory.h"
#include "mail/FolderWriter.h"

namespace {

// Compares FolderDirectory::list() and a FolderAccess::connect() on a big folder with a bare
// readdir() loop over the same directory, then times FolderWriter::createMessage() in it. main()
// fills the folder once with small numbered files, and each of the seven rounds times the three
// listings one after the other. The new messages come last, because they change the directory that
// the listings measure. The heap figure printed is that of the last round.
double millisecondsOf(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long plainReaddir(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    // Leaves out "." and ".." and other names with a leading dot, so the total can be set against
    // the number of files written.
    long n = 0;
    while (struct dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
    ::closedir(dir);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    bench::WorkDirectory work("kesto-listing-bench");
    if (!work.ok()) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string root = work.path();
    std::string folder = root + "/Grande";
    ::mkdir(folder.c_str(), 0700);
    {
        std::printf("writing %d message files into %s...\n", files, folder.c_str());
        const std::string text = "From: a@example.com\r\nSubject: prova\r\n\r\ntesto\r\n";
        for (int i = 1; i <= files; ++i) {
            int fd = ::open((folder + "/" + std::to_string(i) + ".eml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // A file that cannot be made or written ends the program, since the figures need the
            // full number of files.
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

        // uordblks is the number of heap bytes in use. Its growth across the listing is what
        // directory still holds afterwards; memory freed again on the way does not show.
        size_t before = mallinfo2().uordblks;
        // Made inside the loop, so each round lists into an empty object, which is still alive
        // when the heap is read the second time.
        FolderDirectory directory;
        start = std::chrono::steady_clock::now();
        directory.list(String(folder + "/"), false);
        listing.push_back(millisecondsOf(start));
        listed = directory.count();
        heap = mallinfo2().uordblks - before;

        // Also new in each round, so connect() finds nothing kept in the object from an earlier
        // one. The setup stays outside the time.
        FolderAccess access;
        access.setUp(String(root + "/"), "Grande", true);
        start = std::chrono::steady_clock::now();
        access.connect();
        connect.push_back(millisecondsOf(start));
    }
    bench::Spread rawSpread = bench::spreadOf(raw), listingSpread = bench::spreadOf(listing),
                  connectSpread = bench::spreadOf(connect);
    std::printf("files: %ld in the directory, %d listed; %d runs\n", rawCount, listed, kRuns);
    std::printf("plain readdir loop:        %s\n", bench::describe(rawSpread, "ms").c_str());
    std::printf("FolderDirectory::list:     %s  median ratio %.2f\n", bench::describe(listingSpread, "ms").c_str(),
                listingSpread.median / rawSpread.median);
    std::printf("FolderAccess::connect:     %s  median ratio %.2f\n", bench::describe(connectSpread, "ms").c_str(),
                connectSpread.median / rawSpread.median);
    // 12 MB kept for 100000 files prints 125.8 bytes per file. If nothing was listed, the division
    // is by 1.
    std::printf("heap kept by the listing:  %.2f MB (%.1f bytes per file)\n", heap / 1048576.0,
                static_cast<double>(heap) / (listed ? listed : 1));

    // New message files in that folder: the first lists it, the next ones
    // start from the numbers seen while the directory has not changed.
    constexpr int kNew = 200;
    std::vector<std::string> made;
    std::vector<double> creates;
    // A new writer for each message, so nothing held in the object itself can speed up the next
    // creation.
    for (int i = 0; i < kNew; ++i) {
        FolderWriter writer;
        writer.setUp(String(root + "/"), "Grande");
        LineStream* out = nullptr;
        auto start = std::chrono::steady_clock::now();
        // A failure ends the loop, and the messages made until then are still reported and
        // removed. The time is taken right after this call, so writing the line and closing the
        // file are not in it.
        if (writer.createMessage(out) != 0) break;
        creates.push_back(millisecondsOf(start));
        out->writeLine("Subject: nuovo");
        writer.closeUnsynced();
        made.push_back(writer.path().str());
    }
    // Removed after the last timing, so that no deletion falls between two creations.
    for (const std::string& path : made) ::unlink(path.c_str());
    // The first creation is shown apart because its listing of the whole folder would distort the
    // spread, which covers the other 199 when all 200 succeed.
    if (!creates.empty())
        std::printf("FolderWriter::createMessage: first %.2f ms, next ones %s\n", creates[0],
                    bench::describe(bench::spreadOf(std::vector<double>(creates.begin() + 1, creates.end())), "ms")
                        .c_str());
    return 0;
}
