/*
 * Works out where the program's installed files and its data lie, and moves the process into the
 * data directory. The path functions return text ending in "/", so callers can append a file name
 * directly, and fall back to "./" when the system gives no answer.
 */
#include "app/ProgramPaths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool isDirectory(const String& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
String withSlash(String path) {
    if (path.isEmpty()) return "./";
    if (!path.endsWith("/")) path += '/';
    return path;
}
}  // namespace

String executableDirectory() {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    String path(buffer, static_cast<size_t>(n));
    const int slash = path.rfind("/");
    if (slash < 0) return "./";
    return path.left(slash + 1);
}

String programDirectoryFor(const String& exeDirectory) {
    String dir = withSlash(exeDirectory);
    if (dir.endsWith("/bin/")) {
        // Dropping the four characters "bin/" leaves the prefix: "/usr/bin/" becomes
        // "/usr/share/kesto/".
        String shared = dir.left(dir.length() - 4) + "share/kesto/";
        if (isDirectory(shared)) return shared;
    }
    return dir;
}

String currentDirectory() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return "./";
    return withSlash(String(buffer));
}

bool enterDataDirectory(const std::string& path, std::string& error) {
    // Every missing level is made owner-only: the data holds mail and passwords.
    for (size_t i = 1; i <= path.size(); ++i) {
        // Cuts the path at each slash and at its end: "/a/b" tries "/a", then "/a/b".
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::chdir(path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
