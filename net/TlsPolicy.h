#pragma once
// When a connection is encrypted, and who may vouch for a certificate that
// the system's trust store does not.
//
// The ports of the encrypted services (POP3S 995, SMTPS 465, NNTPS 563)
// start TLS before the greeting; on every other port the client asks for it
// (STLS, STARTTLS) when the server offers it, before any user name or
// password goes out. A server that does not offer it is used as before.

#include <cerrno>
#include <cstdint>
#include "base/String.h"

enum class TlsMode {
    WhenOffered,   // STLS / STARTTLS when the server offers it
    Implicit,      // TLS from the first byte
    Never,         // plain text (tests of the plain dialogues)
};

constexpr int kPop3sPort = 995;
constexpr int kSmtpsPort = 465;
constexpr int kNntpsPort = 563;

TlsMode tlsModeForPort(int port);

// The results of a refused encryption: the handshake failed (EPROTO), or
// the certificate was refused (EKEYREJECTED). errorText() explains both.
constexpr int32_t kTlsHandshakeFailed = EPROTO;
constexpr int32_t kCertificateRefused = EKEYREJECTED;

// A certificate that failed the check, as the user is asked about it.
struct CertificateIssue {
    String host;
    int port = 0;
    String fingerprint;   // SHA-256, "AB:CD:..."
    String problem;       // "il certificato e' scaduto", ...
};

// The user's own list of accepted certificates. Called on the connecting
// thread; implementations lock for themselves.
class CertificateTrust {
public:
    virtual ~CertificateTrust() = default;
    virtual bool isAccepted(const String& host, int port, const String& fingerprint) = 0;
};

// The program's list (none: only the system's trust store counts).
void setCertificateTrust(CertificateTrust* trust);
CertificateTrust* certificateTrust();
