#pragma once
// The certificates the user accepted although the system's trust store does
// not vouch for them (a provider's self-signed certificate, say): one SHA-256
// fingerprint per server and port, in the file "Kesto.certs" beside
// Kesto.cfg. A text file of its own, readable only by the user, saved as a
// whole (temporary file, flush, rename), so a failed save keeps the old list:
//
//   # Kesto: certificati accettati
//   <host> <port> <fingerprint>
//
// Host names compare without regard to case. A line that does not read is
// ignored (and dropped at the next save); a missing file is an empty list.
// The connecting threads ask from any thread: every call holds the lock.

#include <mutex>
#include <string_view>
#include <vector>
#include "base/String.h"
#include "net/TlsPolicy.h"

class AcceptedCertificates : public CertificateTrust {
public:
    static constexpr const char* kFileName = "Kesto.certs";

    // Reads the list; false only when the file exists and cannot be read
    // (the list is then empty and accept saves nothing, so the file keeps
    // what it holds).
    bool load(const String& path);
    // Parses the text of such a file (what load reads); the number of lines
    // that did not read in *ignored.
    void parse(std::string_view text, int* ignored = nullptr);
    // Accepts (or replaces) the fingerprint for host and port and saves.
    // False when the save failed (the list in memory keeps the entry).
    bool accept(const String& host, int port, const String& fingerprint);
    size_t size() const;

    bool isAccepted(const String& host, int port, const String& fingerprint) override;

private:
    struct Entry {
        String host;
        int port;
        String fingerprint;
    };
    std::string text() const;

    mutable std::mutex lock_;
    String path_;
    std::vector<Entry> entries_;
};

// True for "AB:CD:..." with 32 bytes of upper- or lower-case hex digits.
bool isFingerprint(std::string_view text);
