#include "config/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/FileStream.h"

namespace {

String directoryOf(const String& path) {
    int slash = path.rfind("/");
    if (slash < 0) return String(".");
    return slash == 0 ? String("/") : path.left(slash);
}

bool copyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

}  // namespace

bool copyFileAtomically(const String& source, const String& target, unsigned permissions) {
    int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    std::string name = target.str() + ".tmpXXXXXX";
    int to = mkstemp(name.data());
    if (to < 0) {
        ::close(from);
        return false;
    }
    bool ok = fchmod(to, permissions) == 0 && copyAll(from, to) && ::fsync(to) == 0;
    ::close(from);
    ok = ::close(to) == 0 && ok;
    ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return false;
    }
    syncDirectory(directoryOf(target));
    return true;
}
