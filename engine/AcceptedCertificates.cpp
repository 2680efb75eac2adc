/*
 * Keeps certificate fingerprints by host and port, in memory and as lines of a text file. load
 * hands the file's text to parse, accept changes the list and writes all of it back, and
 * isAccepted answers lookups. Fingerprints are brought to upper case on their way in, so comparing
 * them is plain equality. path_ also decides whether accept may save, being empty until a load
 * succeeds. lock_ guards path_ and entries_, and text() relies on its caller to hold it.
 */
#include "engine/AcceptedCertificates.h"

#include <cerrno>
#include "base/FileStream.h"
#include "net/HostPort.h"

namespace {

constexpr std::string_view kHeader = "# Kesto: certificati accettati";
constexpr size_t kFingerprintBytes = 32;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Cuts the next blank-separated field off the front of line, which moves on past it; an empty
// result means that the line is used up.
std::string_view nextField(std::string_view& line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// A host name or address as it may stand in a server setting: printable,
// no blanks, not too long.
bool isHostField(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

String upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return String(out);
}

}  // namespace

bool isFingerprint(std::string_view text) {
    // 32 bytes of two digits with 31 colons between them make 32 * 3 - 1 = 95 characters, the
    // colons at indexes 2, 5, 8 and so on.
    if (text.size() != kFingerprintBytes * 3 - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2) {
            if (text[i] != ':') return false;
        } else if (!isHex(text[i])) {
            return false;
        }
    }
    return true;
}

bool AcceptedCertificates::load(const String& path) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        path_.clear();
        entries_.clear();
    }
    String content;
    int error = 0;
    bool read = readWholeFile(path, content, &error);
    // A list that is there but does not read is never saved over: that save
    // would hold only what was accepted in this run, and the rest would be
    // lost. Accepting then lasts for this run only.
    if (!read && error != ENOENT) return false;
    // parse takes lock_ itself and std::mutex is not recursive, so the lock must not be held
    // across this call.
    if (read) parse(content.view());
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    return true;
}

void AcceptedCertificates::parse(std::string_view text, int* ignored) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
    int bad = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline: all the remaining text is then consumed, which ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view rest = line;
        std::string_view host = nextField(rest);
        if (host.empty() || host.front() == '#') continue;
        std::string_view portText = nextField(rest);
        std::string_view fingerprint = nextField(rest);
        int port = 0;
        // A line needs exactly three fields; a fourth one makes it bad.
        if (!isHostField(host) || !parsePortNumber(portText, port) || !isFingerprint(fingerprint) ||
            !nextField(rest).empty()) {
            ++bad;
            continue;
        }
        entries_.push_back(Entry{String(host), port, upper(fingerprint)});
    }
    if (ignored) *ignored = bad;
}

std::string AcceptedCertificates::text() const {
    std::string out(kHeader);
    out += '\n';
    for (const Entry& e : entries_) {
        out.append(e.host.view()).append(" ").append(String::fromInt(e.port).view()).append(" ");
        out.append(e.fingerprint.view()).append("\n");
    }
    return out;
}

bool AcceptedCertificates::accept(const String& host, int port, const String& fingerprint) {
    std::lock_guard<std::mutex> hold(lock_);
    // The host passes the same test as in parse, because a blank inside it would shift the fields
    // when the saved line is read back.
    if (!isHostField(host.view()) || !isFingerprint(fingerprint.view()) || port < 1 || port > kHighestPort) return false;
    bool replaced = false;
    // The loop goes on after a match because parse can store the same host and port twice; an
    // entry left unchanged would keep the old fingerprint accepted.
    for (Entry& e : entries_) {
        if (e.port == port && e.host.equalsIgnoreCase(host.view())) {
            e.fingerprint = upper(fingerprint.view());
            replaced = true;
        }
    }
    if (!replaced) entries_.push_back(Entry{host, port, upper(fingerprint.view())});
    if (path_.isEmpty()) return false;
    // Owner-only: the list says which servers the user talks to.
    return writeFileAtomically(path_, text(), 0600);
}

size_t AcceptedCertificates::size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

bool AcceptedCertificates::isAccepted(const String& host, int port, const String& fingerprint) {
    std::lock_guard<std::mutex> hold(lock_);
    String wanted = upper(fingerprint.view());
    for (const Entry& e : entries_)
        if (e.port == port && e.host.equalsIgnoreCase(host.view()) && e.fingerprint == wanted) return true;
    return false;
}
