#pragma once
// The question that lets the user accept a server's certificate which the
// system's trust store does not vouch for: the server, the reason and the
// SHA-256 fingerprint are shown; Yes keeps the fingerprint for that server
// and port (Kesto.certs), so the next connection goes through.

#include "base/MessageLoop.h"
#include "net/TlsPolicy.h"

class AcceptedCertificates;

// The question's text.
String certificateQuestionText(const CertificateIssue& issue);
// Asks (owned by `owner`) and stores on Yes. True when the certificate is
// now accepted; a failed save is reported in a box of its own.
bool askToAcceptCertificate(AcceptedCertificates& list, WindowHandle owner, const CertificateIssue& issue);
