#include "windows/message/PrivateTempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include "base/TempFile.h"

namespace {
constexpr std::string_view kPrefix = "kesto-";

bool usableDirectory(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Deletes the plain files of a directory of ours, then the directory. A
// symbolic link is removed as a link, never followed.
void removeTree(const String& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string_view name(e->d_name);
            if (name == "." || name == "..") continue;
            ::unlink((dir + "/" + name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
}

// Our own directory, not a link, not open to others.
bool isOursAndPrivate(const String& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

String& directory() {
    static String path;
    return path;
}
std::once_flag made;

void makeDirectory() {
    String base = privateTempBase();
    if (base.isEmpty()) return;
    sweepStaleTempDirectories(base);
    String path = base + "/" + kPrefix + String::fromInt(::getpid()).view();
    if (::mkdir(path.c_str(), 0700) != 0) {
        // Left by an earlier process with our number (the sweep spares it,
        // since the number is alive again): reuse it only when it is ours.
        if (errno != EEXIST || !isOursAndPrivate(path)) return;
    }
    if (!isOursAndPrivate(path)) return;
    directory() = path;
    std::atexit(removePrivateTempDirectory);
}
}  // namespace

String privateTempBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (usableDirectory(runtime)) return String(runtime);
    const char* tmp = std::getenv("TMPDIR");
    if (usableDirectory(tmp)) return String(tmp);
    return usableDirectory("/tmp") ? String("/tmp") : String();
}

const String& privateTempDirectory() {
    std::call_once(made, makeDirectory);
    return directory();
}

String makePrivateTempFile(const String& sourceName) {
    const String& dir = privateTempDirectory();
    if (dir.isEmpty()) return String();
    return makeTempFile(sourceName, dir);
}

int sweepStaleTempDirectories(const String& base) {
    int removed = 0;
    DIR* d = ::opendir(base.c_str());
    if (!d) return 0;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name.substr(0, kPrefix.size()) != kPrefix) continue;
        std::string_view digits = name.substr(kPrefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::atol(std::string(digits).c_str()));
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;   // alive, or not ours to ask about
        String path = base + "/" + name;
        if (!isOursAndPrivate(path)) continue;
        removeTree(path);
        ++removed;
    }
    ::closedir(d);
    return removed;
}

void removePrivateTempDirectory() {
    String& path = directory();
    if (path.isEmpty()) return;
    removeTree(path);
    path.clear();
}
