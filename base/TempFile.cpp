#include "base/TempFile.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kMaxExtension = 16;
constexpr int kAttempts = 10;

// The extension from the last "." of a name that comes from outside, or ""
// when it is not a plain one (a "/", a control character, too long).
String plainExtension(const String& name) {
    int dot = name.rfind(".");
    if (dot < 0) return String();
    String ext = name.mid(dot);
    if (ext.length() < 2 || ext.length() > kMaxExtension) return String();
    for (int i = 1; i < ext.length(); ++i) {
        auto c = static_cast<unsigned char>(ext[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '.') return String();
    }
    return ext;
}
}  // namespace

String makeTempFile(const String& sourceName) { return makeTempFile(sourceName, String()); }

String makeTempFile(const String& sourceName, const String& inDirectory) {
    const char* dir = std::getenv("TMPDIR");
    String directory = !inDirectory.isEmpty() ? inDirectory : String(dir && *dir ? dir : "/tmp");
    String ext = plainExtension(sourceName);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string pattern = (directory + "/golXXXXXX" + ext.view()).str();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemps(name.data(), ext.length());
        if (fd >= 0) {
            ::close(fd);
            return String(name.data());
        }
    }
    return String();
}
