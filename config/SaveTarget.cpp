/*
 * Resolves a symbolic link to its final target; any other path, or a link that fails to resolve,
 * comes back unchanged.
 */
#include "config/SaveTarget.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

String saveTarget(const String& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return path;
    return String(resolved);
}
