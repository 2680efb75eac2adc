/*
 * Reduces the machine's id file to one number on the first call and returns that kept value
 * afterwards.
 */
#include "mail/MachineNumber.h"

#include "base/FileStream.h"

namespace {

int32_t computeMachineNumber() {
    FileStream file;
    if (!file.open("/etc/machine-id", FileStream::ReadShared)) return 0;
    String content;
    file.readLine(content);
    // The file ends in LF, not CR LF.
    int newline = content.find('\n');
    if (newline >= 0) content = content.left(newline);
    content.trim();
    // A blank id gives 0 like an unreadable file; hashed, it would yield the nonzero starting
    // value instead.
    if (content.isEmpty()) return 0;
    uint32_t hash = 2166136261u;
    for (char c : content.view()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}

}  // namespace

int32_t machineNumber() {
    static const int32_t number = computeMachineNumber();
    return number;
}
