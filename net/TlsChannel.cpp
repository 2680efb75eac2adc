#include "net/TlsChannel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>

namespace {

// How much one read from the socket may take: several records at a time.
constexpr size_t kReadAheadBytes = 128 * 1024;

// One context for the whole program: the trust store is read once. The
// system's store, or the files named by SSL_CERT_FILE / SSL_CERT_DIR.
SSL_CTX* clientContext() {
    static SSL_CTX* context = [] {
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        if (!c) return c;
        SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(c);
        // The check is made after the handshake (see the header).
        SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_mode(c, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // An end of the data without a close notice is an end, as on a plain
        // connection: many servers just close. The protocols' own framing
        // (the "." line, the status lines) still tells a cut response.
        SSL_CTX_set_options(c, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Large reads from the socket instead of one call per record header
        // and one per record body.
        SSL_CTX_set_read_ahead(c, 1);
        SSL_CTX_set_default_read_buffer_len(c, kReadAheadBytes);
        return c;
    }();
    return context;
}

// The descriptor's writes go out with MSG_NOSIGNAL: OpenSSL's own socket
// writes would raise SIGPIPE on a connection the server has closed, and that
// signal ends the whole program. Everything else is the system's socket BIO.
int writeWithoutSignal(BIO* bio, const char* data, int size) {
    int fd = -1;
    BIO_get_fd(bio, &fd);
    BIO_clear_retry_flags(bio);
    errno = 0;
    ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n <= 0 && BIO_sock_should_retry(static_cast<int>(n))) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

BIO_METHOD* socketMethod() {
    static BIO_METHOD* method = [] {
        const BIO_METHOD* system = BIO_s_socket();
        BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
        if (!m) return m;
        BIO_meth_set_write(m, writeWithoutSignal);
        BIO_meth_set_read(m, BIO_meth_get_read(system));
        BIO_meth_set_puts(m, BIO_meth_get_puts(system));
        BIO_meth_set_gets(m, BIO_meth_get_gets(system));
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(system));
        BIO_meth_set_create(m, BIO_meth_get_create(system));
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(system));
        BIO_meth_set_callback_ctrl(m, BIO_meth_get_callback_ctrl(system));
        return m;
    }();
    return method;
}

bool isAddress(const String& host) {
    unsigned char raw[16];
    return ::inet_pton(AF_INET, host.c_str(), raw) == 1 || ::inet_pton(AF_INET6, host.c_str(), raw) == 1;
}

String lastOpenSslError() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return String();
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return String(text);
}

}  // namespace

TlsChannel::~TlsChannel() {
    if (ssl_) SSL_free(ssl_);
}

bool TlsChannel::begin(int fd, const String& host) {
    SSL_CTX* context = clientContext();
    if (!context) return false;
    BIO_METHOD* method = socketMethod();
    if (!method) return false;
    ssl_ = SSL_new(context);
    if (!ssl_) return false;
    BIO* bio = BIO_new(method);
    if (!bio) return false;
    BIO_set_fd(bio, fd, BIO_NOCLOSE);
    SSL_set_bio(ssl_, bio, bio);
    host_ = host;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    if (isAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }
    return true;
}

TlsChannel::Step TlsChannel::stepResult(int rc, size_t* count) {
    if (rc > 0) {
        if (count) *count = static_cast<size_t>(rc);
        return Step::Done;
    }
    switch (SSL_get_error(ssl_, rc)) {
    case SSL_ERROR_WANT_READ: return Step::WantRead;
    case SSL_ERROR_WANT_WRITE: return Step::WantWrite;
    case SSL_ERROR_ZERO_RETURN: return Step::Closed;
    case SSL_ERROR_SYSCALL:
        // An end of the data without a close notice: many servers just close.
        if (ERR_peek_error() == 0) return Step::Closed;
        [[fallthrough]];
    default:
        failureText_ = lastOpenSslError();
        return Step::Failed;
    }
}

TlsChannel::Step TlsChannel::handshake() {
    ERR_clear_error();
    Step step = stepResult(SSL_connect(ssl_), nullptr);
    if (step == Step::Done) recordPeer();
    // A peer that closes during the handshake has refused it.
    if (step == Step::Closed) {
        if (failureText_.isEmpty()) failureText_ = "connessione chiusa dal server";
        return Step::Failed;
    }
    return step;
}

void TlsChannel::recordPeer() {
    verifyResult_ = SSL_get_verify_result(ssl_);
    X509* peer = SSL_get1_peer_certificate(ssl_);
    if (!peer) {
        verifyResult_ = X509_V_ERR_UNSPECIFIED;
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(peer, EVP_sha256(), digest, &length) == 1) {
        std::string text;
        char hex[4];
        for (unsigned int i = 0; i < length; ++i) {
            std::snprintf(hex, sizeof hex, i + 1 < length ? "%02X:" : "%02X", digest[i]);
            text += hex;
        }
        fingerprint_ = String(text);
    }
    X509_free(peer);
}

TlsChannel::Step TlsChannel::read(void* buffer, size_t size, size_t& count) {
    // As many records as are waiting, so one call fills the socket's buffer
    // the way one recv does in plain text.
    count = 0;
    char* p = static_cast<char*>(buffer);
    while (count < size) {
        ERR_clear_error();
        size_t got = 0;
        if (SSL_read_ex(ssl_, p + count, size - count, &got) == 1) {
            count += got;
            continue;
        }
        Step step = stepResult(0, nullptr);
        // What came before an end or a failure is delivered first; the next
        // call sees the end again.
        return count > 0 ? Step::Done : step;
    }
    return Step::Done;
}

TlsChannel::Step TlsChannel::write(const void* data, size_t size, size_t& count) {
    count = 0;
    ERR_clear_error();
    size_t put = 0;
    int rc = SSL_write_ex(ssl_, data, size, &put);
    if (rc == 1) {
        count = put;
        return Step::Done;
    }
    return stepResult(0, nullptr);
}

void TlsChannel::shutdown() {
    if (!ssl_) return;
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

String TlsChannel::certificateProblem() const {
    switch (verifyResult_) {
    case X509_V_OK: return String();
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "il certificato e' autofirmato";
    case X509_V_ERR_CERT_HAS_EXPIRED: return "il certificato e' scaduto";
    case X509_V_ERR_CERT_NOT_YET_VALID: return "il certificato non e' ancora valido";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return String("il certificato non appartiene a ") + host_.view();
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "il certificato e' firmato da un'autorita' sconosciuta";
    case X509_V_ERR_CERT_REVOKED: return "il certificato e' stato revocato";
    default:
        return String("il certificato non e' valido (") + X509_verify_cert_error_string(verifyResult_) + ")";
    }
}
