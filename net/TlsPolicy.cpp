/*
 * Chooses the TLS mode by port and shares one certificate trust pointer across threads.
 */
#include "net/TlsPolicy.h"

#include <atomic>

namespace {
std::atomic<CertificateTrust*> programTrust{nullptr};
}

TlsMode tlsModeForPort(int port) {
    return port == kPop3sPort || port == kSmtpsPort || port == kNntpsPort ? TlsMode::Implicit : TlsMode::WhenOffered;
}

// Only the pointer is kept, so the list must outlive its use.
void setCertificateTrust(CertificateTrust* trust) { programTrust.store(trust); }
CertificateTrust* certificateTrust() { return programTrust.load(); }
