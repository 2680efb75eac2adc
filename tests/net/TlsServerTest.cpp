// Encrypted sessions against the real servers: implicit TLS and STLS /
// STARTTLS for each protocol, over IPv4 and IPv6; certificates refused for
// a wrong name, an expired and a self-signed certificate, and accepted by
// fingerprint; no password on the wire before encryption; a handshake that
// fails; an abort in the middle of an encrypted read; a server that went
// away; a list of accepted certificates that does not read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/AcceptedCertificates.h"
#include "base/WaitStep.h"
#include "mail/Base64.h"
#include "net/NntpClient.h"
#include "net/SmtpClient.h"
#include "tests/net/FakeServer.h"
#include "tests/net/ServerHelpers.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

// Runs the mail and news clients, and once a bare Socket, through encrypted sessions and checks
// return codes, error texts and the bytes sent. Real servers supply the sessions that should work,
// OpensslServer shows chosen certificates or falls silent, FakeServer scripts replies that break
// the upgrade, and RecordingRelay sits between client and server to keep the client's bytes. The
// certificate authority is set process-wide through tlsServers(), which has to run before the
// first session that verifies a certificate. The list of accepted certificates is process-wide
// too, so the test that sets it clears it again at its end.
extern char** environ;

namespace {

// The servers' certificates come from the test authority of the run: trust
// it as the system's store would (read when the first session starts).
const TestServers& tlsServers() {
    // The lambda runs once, on the first call, so the variable is set before a caller can get a
    // port or certificate path from here. Later calls only return the reference.
    static const TestServers& servers = [] () -> const TestServers& {
        const TestServers& s = TestServers::get();
        setenv("SSL_CERT_FILE", s.value("TLS_CA_FILE").c_str(), 1);
        return s;
    }();
    return servers;
}

std::string tlsFile(const std::string& name) { return tlsServers().value("TLS_DIR") + "/" + name; }

enum class Protocol { Pop3, Smtp, Nntp };

// One row of a session table: portKey is the name under which TestServers holds the port, not a
// port number. The host is both the address connected to and the name the certificate must match,
// so the same server can pass as localhost and fail as 127.0.0.1.
struct Session {
    const char* name;
    Protocol protocol;
    const char* portKey;
    const char* host;
    TlsMode mode;
};

// Connects (and logs in where the server wants it); 0 or the failure.
int32_t openSession(TcpClient*& out, const Session& s, std::unique_ptr<TcpClient>& owner) {
    const TestServers& servers = tlsServers();
    int port = servers.port(s.portKey);
    int32_t rc = 0;
    switch (s.protocol) {
    case Protocol::Pop3: {
        auto client = std::make_unique<Pop3Client>();
        // POP3 logs in with a call of its own after connect(). The SMTP case below hands its user
        // and password to setUp() and makes no such call, because there the login is part of
        // connect().
        MailUser user = MailUser::named("otheruser");
        client->setUp("tls", s.host, String(user.name), String(user.password), port);
        client->setTlsMode(s.mode);
        rc = client->connect();
        if (rc == 0) rc = client->login();
        // Ownership passes on even when rc is not 0, so the caller can still read errorText() from
        // the failed client.
        owner = std::move(client);
        break;
    }
    case Protocol::Smtp: {
        auto client = std::make_unique<SmtpClient>();
        client->setUp("tls", s.host, port, true, "smtpuser", String(servers.value("SMTPUSER_PASS")));
        client->setTlsMode(s.mode);
        rc = client->connect();
        owner = std::move(client);
        break;
    }
    case Protocol::Nntp: {
        auto client = std::make_unique<NntpClient>();
        client->setPrintTrace(false);
        client->setUp("tls", s.host, port, false, "", "");
        client->setTlsMode(s.mode);
        rc = client->connect();
        owner = std::move(client);
        break;
    }
    }
    // A borrowed pointer: it is good only as long as the caller keeps owner.
    out = owner.get();
    return rc;
}

// `openssl s_server` with one certificate, for certificates no real server
// of the run uses. It accepts one connection, completes the handshake and
// then sends nothing.
class OpensslServer {
public:
    OpensslServer(const std::string& certificate, const std::string& key) {
        // The probe socket only serves to fill port_ with a free port. It is closed again at once
        // because s_server has to bind that port itself.
        int probe = listenOnLoopback(&port_);
        ::close(probe);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Standard error shares the pipe with standard output, so the wait below sees the ACCEPT
        // line whichever of the two it is printed on.
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::string accept = "127.0.0.1:" + std::to_string(port_);
        const char* argv[] = {"openssl", "s_server", "-accept", accept.c_str(), "-cert", certificate.c_str(),
                              "-key", key.c_str(), "-naccept", "1", nullptr};
        // After a failed spawn the value of pid_ can't be relied on. Setting it to -1 keeps stop()
        // from signalling some other process.
        if (posix_spawnp(&pid_, "openssl", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        // The child works with its own copies of the pipe ends, so the parent drops the two it
        // gave away. If it kept out[1] open, the read below would never see the end of the output
        // when openssl exits early or was never started. As it is, read returns 0, the loop ends
        // and ready_ stays false.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];   // kept open: s_server ends at the end of its input
        // Ready once it says ACCEPT (within 10 s).
        std::string said;
        pollfd p{out[0], POLLIN, 0};
        // The chunks are collected because a read can cut the word in two: "ACC" and then "EPT" is
        // still found in said. The 10 s apply to each wait for more output and start again after
        // every chunk.
        while (said.find("ACCEPT") == std::string::npos && ::poll(&p, 1, 10000) > 0) {
            char chunk[256];
            ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            said.append(chunk, static_cast<size_t>(n));
        }
        ready_ = said.find("ACCEPT") != std::string::npos;
        stdout_ = out[0];
    }
    // The process is stopped and reaped before its pipes close. The checks for -1 cover a
    // constructor that returned early because a pipe could not be made.
    ~OpensslServer() {
        stop();
        if (stdin_ >= 0) ::close(stdin_);
        if (stdout_ >= 0) ::close(stdout_);
    }
    bool ready() const { return ready_; }
    int port() const { return port_; }
    // The server goes away at once: its side of the connection closes
    // without a close notice, as when a server process dies.
    void stop() {
        // Waiting for the process means its sockets are closed by the time this returns. Resetting
        // pid_ makes a second call do nothing, which matters because a test may call stop() and
        // the destructor calls it again: the old number could by then belong to another process.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // The server closes its side of the connection (without a close notice,
    // as s_server does).
    void closeConnection() {
        // Q at the start of a line is the s_server command to end the connection and quit. The
        // process still has to be reaped, so pid_ stays set for stop(). The attribute is there
        // because the result of write is deliberately not looked at.
        [[maybe_unused]] ssize_t n = ::write(stdin_, "Q\n", 2);
    }

private:
    int port_ = 0;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool ready_ = false;
};

// Relays one connection to `port` and keeps what the client sent.
class RecordingRelay {
public:
    explicit RecordingRelay(int targetPort)
        : server_([this, targetPort](int client) { relay(client, targetPort); }, LoopbackServer::Connections::One) {}
    int port() const { return server_.port(); }
    // Returns a copy made under the lock, since the relay thread may still be appending while the
    // test asks.
    std::string sent() {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_;
    }

private:
    // Runs on the thread of server_ and owns the client descriptor, which it closes on each way
    // out. It ends when either side closes or when neither has sent anything for 10 s.
    void relay(int client, int targetPort) {
        int server = connectToLoopback(targetPort);
        if (server < 0) {
            ::close(client);
            return;
        }
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char chunk[65536];
        for (;;) {
            if (::poll(fds, 2, 10000) <= 0) break;
            // Any event counts, not just POLLIN: after a hang-up or an error recv returns 0 or
            // less, and that ends the loop.
            if (fds[0].revents) {
                ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                {
                    // The bytes are recorded before they are forwarded. Once a client has its
                    // reply, the command that caused it is therefore already in sent_. The lock
                    // covers only the append, so sent() never has to wait for the network.
                    std::lock_guard<std::mutex> hold(lock_);
                    sent_.append(chunk, static_cast<size_t>(n));
                }
                ::send(server, chunk, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
            if (fds[1].revents) {
                ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                ::send(client, chunk, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
        }
        ::close(client);
        ::close(server);
    }

    std::mutex lock_;
    std::string sent_;
    LoopbackServer server_;   // last: its thread uses the members above
};

}  // namespace

TEST(TlsServer, EachProtocolOverImplicitTlsAndStartTls) {
    // WhenOffered begins in plain text and upgrades on the server's offer, while Implicit encrypts
    // from the first byte. Both must end in the same state, so all rows share the checks below.
    const Session sessions[] = {
        {"POP3 STLS", Protocol::Pop3, "POP3_STLS_PORT", "localhost", TlsMode::WhenOffered},
        {"POP3S", Protocol::Pop3, "POP3S_PORT", "localhost", TlsMode::Implicit},
        {"POP3S over IPv6", Protocol::Pop3, "POP3S_PORT", "::1", TlsMode::Implicit},
        {"SMTP STARTTLS", Protocol::Smtp, "SUBMISSION_TLS_PORT", "localhost", TlsMode::WhenOffered},
        {"SMTPS", Protocol::Smtp, "SMTPS_PORT", "localhost", TlsMode::Implicit},
        {"SMTP STARTTLS over IPv6", Protocol::Smtp, "SUBMISSION_TLS_PORT", "::1", TlsMode::WhenOffered},
        {"NNTP STARTTLS", Protocol::Nntp, "NNTP_TLS_PORT", "localhost", TlsMode::WhenOffered},
        {"NNTPS", Protocol::Nntp, "NNTPS_PORT", "localhost", TlsMode::Implicit},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<TcpClient> owner;
        TcpClient* client = nullptr;
        ASSERT_EQ(openSession(client, s, owner), 0) << client->errorText().str();
        EXPECT_TRUE(client->isEncrypted());
        switch (s.protocol) {
        case Protocol::Pop3: {
            auto* pop = static_cast<Pop3Client*>(client);
            EXPECT_EQ(pop->stat(), 0);
            // What was said before encryption does not count: asked again.
            EXPECT_FALSE(pop->offersPipelining());
            EXPECT_EQ(pop->askCapabilities(), 0);
            EXPECT_TRUE(pop->offersPipelining());
            break;
        }
        case Protocol::Smtp:
            // An accepted sender and recipient show that commands work after the login. The test
            // then goes straight to quit(), so no message is delivered.
            EXPECT_EQ(static_cast<SmtpClient*>(client)->mailFrom("smtpuser@localhost"), 0);
            EXPECT_EQ(static_cast<SmtpClient*>(client)->rcptTo("testuser@localhost"), 0);
            break;
        case Protocol::Nntp: EXPECT_EQ(static_cast<NntpClient*>(client)->selectGroup("local.net"), 0); break;
        }
        EXPECT_EQ(client->quit(), 0);
    }
}

TEST(TlsServer, AServerThatDeclinesStartTlsIsUsedInPlainText) {
    // INN without a certificate lists STARTTLS and answers it with 580.
    std::unique_ptr<TcpClient> owner;
    TcpClient* client = nullptr;
    // openSession gives the NNTP client an empty user and password, so going on in plain text
    // exposes no secret. With a password to protect, the same refusal must end in
    // kTlsHandshakeFailed, as AServerThatOffersAndDeclinesGetsNoPassword checks.
    ASSERT_EQ(openSession(client, {"INN", Protocol::Nntp, "NNTP_PORT", "127.0.0.1", TlsMode::WhenOffered}, owner), 0);
    EXPECT_FALSE(client->isEncrypted());
    EXPECT_EQ(static_cast<NntpClient*>(client)->selectGroup("local.net"), 0);
    client->quit();
}

TEST(TlsServer, RefusedCertificatesSayWhy) {
    OpensslServer expired(tlsFile("expired.pem"), tlsFile("expired.key"));
    OpensslServer selfSigned(tlsFile("selfsigned.pem"), tlsFile("selfsigned.key"));
    ASSERT_TRUE(expired.ready() && selfSigned.ready());
    const int pop3s = tlsServers().port("POP3S_PORT");
    // The first row uses the real POP3S server, whose certificate is good for localhost but not
    // for 127.0.0.1. The other two connect as localhost, so that the reason reported is the date
    // or the signature and not the name.
    const struct {
        const char* name;
        const char* host;
        int port;
        const char* text;
    } cases[] = {
        {"another name", "127.0.0.1", pop3s,
         "Certificato di 127.0.0.1 rifiutato: il certificato non appartiene a 127.0.0.1."},
        {"expired", "localhost", expired.port(), "Certificato di localhost rifiutato: il certificato e' scaduto."},
        {"self-signed", "localhost", selfSigned.port(),
         "Certificato di localhost rifiutato: il certificato e' autofirmato."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pop3Client client;
        client.setUp("tls", c.host, "otheruser", "otherpass", c.port);
        client.setTlsMode(TlsMode::Implicit);
        EXPECT_EQ(client.connect(), kCertificateRefused);
        EXPECT_EQ(client.errorText().str(), c.text);
        // The refusal has to leave the fingerprint and port behind, because they are what a later
        // accept() needs to let this certificate through.
        EXPECT_TRUE(isFingerprint(client.certificateIssue().fingerprint.view()));
        EXPECT_EQ(client.certificateIssue().port, c.port);
        EXPECT_FALSE(client.isAlive());
    }
}

TEST(TlsServer, AnAcceptedFingerprintIsUsedAndAChangedCertificateRefused) {
    TempDir dir;
    const String path(dir.path() + "/" + AcceptedCertificates::kFileName);
    const int pop3s = tlsServers().port("POP3S_PORT");
    // Each call makes a new client, so it meets whatever trust is set at that moment. The issue is
    // copied out because the client ends with the lambda.
    auto connect = [&] {
        Pop3Client client;
        client.setUp("tls", "127.0.0.1", "otheruser", "otherpass", pop3s);
        client.setTlsMode(TlsMode::Implicit);
        int32_t rc = client.connect();
        if (rc == 0) rc = client.login();
        CertificateIssue issue = client.certificateIssue();
        if (rc == 0) client.quit();
        return std::make_pair(rc, issue);
    };
    auto [refused, issue] = connect();
    ASSERT_EQ(refused, kCertificateRefused);

    AcceptedCertificates accepted;
    ASSERT_TRUE(accepted.load(path));
    ASSERT_TRUE(accepted.accept(issue.host, issue.port, issue.fingerprint));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The list must be readable and writable by its owner alone, whatever else accept() does when
    // it creates the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    AcceptedCertificates reloaded;   // as at the next start
    ASSERT_TRUE(reloaded.load(path));
    // Trust is set by pointer and apart from any client, so the list has to stay alive while it is
    // set.
    setCertificateTrust(&reloaded);
    EXPECT_EQ(connect().first, 0);

    // The server now shows another certificate than the one accepted.
    AcceptedCertificates other;
    std::string changed;
    // Builds 32 pairs joined by colons, 32 * 2 + 31 = 95 characters, which is a well-formed
    // fingerprint that differs from the server's.
    for (int i = 0; i < 32; ++i) changed += i ? ":00" : "00";
    other.parse("127.0.0.1 " + std::to_string(pop3s) + " " + changed);
    // Without this check a line that failed to parse would leave an empty list, and the refusal
    // below would prove nothing about a changed certificate.
    ASSERT_EQ(other.size(), 1u);
    setCertificateTrust(&other);
    EXPECT_EQ(connect().first, kCertificateRefused);
    setCertificateTrust(nullptr);
}

TEST(TlsServer, AListOfAcceptedCertificatesThatCannotBeReadIsNeverOverwritten) {
    // The list is there but does not read (here a link to a directory; for
    // a user, a file another account made): accepting one more certificate
    // must not replace it by a list of that one alone.
    TempDir dir;
    const String path(dir.path() + "/" + AcceptedCertificates::kFileName);
    ASSERT_EQ(::mkdir((dir.path() + "/elsewhere").c_str(), 0700), 0);
    // The target is relative to the directory that holds the link, so it resolves to the one just
    // made. Opening the path then finds a directory instead of a list.
    ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0);
    AcceptedCertificates list;
    EXPECT_FALSE(list.load(path));
    std::string print;
    for (int i = 0; i < 32; ++i) print += i ? ":AB" : "AB";
    // False means that the entry was not saved. It still counts in memory, as the next check
    // shows.
    EXPECT_FALSE(list.accept("mail.example.org", 995, String(print)));
    EXPECT_TRUE(list.isAccepted("mail.example.org", 995, String(print)));   // for this run
    struct stat st{};
    // lstat looks at the link itself, where stat would follow it to the directory. Had accept()
    // put a new file in its place, the path would no longer be a link.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(TlsServer, NoPasswordGoesOutBeforeEncryption) {
    const TestServers& servers = tlsServers();
    {
        RecordingRelay relay(servers.port("POP3_STLS_PORT"));
        Pop3Client client;
        // The relay passes the bytes on unchanged, so the server's certificate still reaches the
        // client and matches localhost. No mode is set here: the client upgrades by default when
        // the server offers it.
        client.setUp("tls", "localhost", "otheruser", String(servers.value("OTHERUSER_PASS")), relay.port());
        ASSERT_EQ(client.connect(), 0) << client.errorText().str();
        ASSERT_EQ(client.login(), 0);
        client.quit();
        std::string wire = relay.sent();
        // CAPA and STLS with their line ends are 6 + 6 = 12 bytes, and they must be the first
        // thing sent. What follows is encrypted, so neither the command nor the password may be
        // found in it.
        EXPECT_EQ(wire.substr(0, 12), "CAPA\r\nSTLS\r\n");
        EXPECT_EQ(wire.find("USER"), std::string::npos);
        EXPECT_EQ(wire.find(servers.value("OTHERUSER_PASS")), std::string::npos);
    }
    {
        RecordingRelay relay(servers.port("SUBMISSION_TLS_PORT"));
        SmtpClient client;
        std::string password = servers.value("SMTPUSER_PASS");
        client.setUp("tls", "localhost", relay.port(), true, "smtpuser", String(password));
        ASSERT_EQ(client.connect(), 0) << client.errorText().str();
        client.quit();
        std::string wire = relay.sent();
        // 13 bytes for the EHLO line and 10 for STARTTLS make 23.
        EXPECT_EQ(wire.substr(0, 23), "EHLO domain\r\nSTARTTLS\r\n");
        // AUTH PLAIN sends NUL, user, NUL, password in Base64, so a search for the bare password
        // would miss it. The first NUL is built as a string of length 1 because a literal starting
        // with it would end there.
        std::string plain = std::string(1, '\0') + "smtpuser" + '\0' + password;
        EXPECT_EQ(wire.find(encodeBase64(plain.data(), plain.size()).str()), std::string::npos);
        EXPECT_EQ(wire.find("AUTH"), std::string::npos);
    }
}

TEST(TlsServer, AFailedHandshakeEndsTheConnection) {
    // Only the start of the error text is compared, since the first row's message goes on with a
    // detail that is not fixed here.
    const struct {
        const char* name;
        bool injected;
        const char* text;
    } cases[] = {
        {"garbage for a handshake", false, "Connessione cifrata con 127.0.0.1 non riuscita: "},
        {"plain text after the go-ahead", true,
         "Connessione cifrata con 127.0.0.1 non riuscita: il server ha inviato dati prima della cifratura."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server([&](FakeConnection& connection) {
            connection.reply("+OK ready");
            if (connection.readLine() != "CAPA") return;
            connection.send("+OK\r\nSTLS\r\n.\r\n");
            if (connection.readLine() != "STLS") return;
            if (c.injected) {
                // Both lines leave in one send, so the second can already be in the client's
                // buffer when the handshake should begin. A client that kept it would take "+OK
                // logged in" for a reply from inside the encrypted session.
                connection.send("+OK begin\r\n+OK logged in\r\n");
                connection.readSome();
                return;
            }
            connection.reply("+OK begin");
            connection.readSome();   // the client's hello
            connection.send("this is not a handshake\r\n");
        });
        Pop3Client client;
        client.setUp("fake", "127.0.0.1", "anna", "s3cret", server.port());
        EXPECT_EQ(client.connect(), kTlsHandshakeFailed);
        EXPECT_EQ(client.errorText().str().substr(0, std::string(c.text).size()), c.text);
        EXPECT_FALSE(client.isAlive());
        // Joining first makes sure the handler has finished before received() is read. The handler
        // refers to c, so it also has to end within this pass of the loop.
        server.join();
        EXPECT_EQ(server.received().find("USER"), std::string::npos);
    }
}

TEST(TlsServer, AServerThatOffersAndDeclinesGetsNoPassword) {
    const char* refused =
        "Il server 127.0.0.1 ha offerto la connessione cifrata e poi l'ha rifiutata: la password non e' stata inviata.";
    {
        FakeServer server([](FakeConnection& connection) {
            connection.reply("+OK ready");
            if (connection.readLine() != "CAPA") return;
            // USER is offered as well, so a plain login would be possible. It is the client that
            // must hold the password back.
            connection.send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
            if (connection.readLine() != "STLS") return;
            connection.reply("-ERR TLS not available");
            connection.readAll();
        });
        Pop3Client client;
        client.setUp("fake", "127.0.0.1", "anna", "s3cret", server.port());
        ASSERT_EQ(client.connect(), 0);
        EXPECT_FALSE(client.isEncrypted());
        EXPECT_EQ(client.login(), kTlsHandshakeFailed);
        EXPECT_EQ(client.errorText().str(), refused);
        // abort() closes without another command, so the exact comparison below holds. It also
        // lets the handler's readAll() come to its end, which join() waits for.
        client.abort();
        server.join();
        EXPECT_EQ(server.received(), "CAPA\r\nSTLS\r\n");
    }
    {
        FakeServer server([](FakeConnection& connection) {
            connection.reply("220 ready");
            if (connection.readLine() != "EHLO domain") return;
            connection.send("250-fake\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN\r\n");
            if (connection.readLine() != "STARTTLS") return;
            connection.reply("454 4.7.0 TLS not available due to local problem");
            connection.readAll();
        });
        SmtpClient client;
        client.setUp("fake", "127.0.0.1", server.port(), true, "anna", "s3cret");
        // The login belongs to connect() here, so the refusal already shows at this point, while
        // POP3 connects and fails only in login(). No abort() follows: the failed connect() has to
        // close the connection itself, or join() would keep waiting.
        EXPECT_EQ(client.connect(), kTlsHandshakeFailed);
        EXPECT_EQ(client.errorText().str(), refused);
        server.join();
        EXPECT_EQ(server.received(), "EHLO domain\r\nSTARTTLS\r\n");
    }
}

TEST(TlsServer, AnAbortEndsAnEncryptedReadAtOnce) {
    // A server that completes the handshake and then says nothing.
    OpensslServer silent(tlsFile("server.pem"), tlsFile("server.key"));
    ASSERT_TRUE(silent.ready());
    Pop3Client client;
    client.setUp("tls", "localhost", "otheruser", "otherpass", silent.port());
    client.setTlsMode(TlsMode::Implicit);
    // connect() blocks this thread, so the abort has to come from another. The 300 ms give the
    // handshake time to finish first. The thread uses client by reference and is joined before
    // client goes away.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.abort();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.connect(), ECONNABORTED);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "not the idle time-out";
}

TEST(TlsServer, AClosedEncryptedConnectionIsSeenClosedAndFailsTheNextWrites) {
    const struct {
        const char* name;
        bool closes;
    } cases[] = {{"the server closes the connection", true}, {"the server process dies", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpensslServer server(tlsFile("server.pem"), tlsFile("server.key"));
        ASSERT_TRUE(server.ready());
        Socket socket;
        ASSERT_EQ(socket.create(), 0);
        socket.port = static_cast<uint16_t>(server.port());
        ASSERT_EQ(socket.connect("127.0.0.1"), 0);
        ASSERT_EQ(socket.startTls("localhost"), 0);
        EXPECT_TRUE(socket.isAlive());
        if (c.closes) server.closeConnection();
        else server.stop();
        // The session's own records (its tickets) may wait unread:
        // they must not make a closed connection look usable.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (socket.isAlive() && std::chrono::steady_clock::now() < limit) waitStep(10);
        EXPECT_FALSE(socket.isAlive());
        // Reading finds the end of the data, as on a plain connection: many
        // servers close without the notice, and that is no protocol error.
        char byte;
        // Starts at 1 so that the 0 expected below must have been set by receive().
        size_t count = 1;
        EXPECT_EQ(socket.receive(&byte, 1, count, 0), 0) << socket.tlsFailureText().str();
        EXPECT_EQ(count, 0u);
        // Writing to it fails (the first write may still be taken by the
        // system); it must not end the program with a broken-pipe signal.
        server.stop();
        limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int32_t rc = 0;
        // A write the system accepts only draws a reset from the other side, and a later write
        // then fails. The short wait gives the reset time to arrive, and the limit keeps the loop
        // from running forever if no write ever fails.
        while (rc == 0 && std::chrono::steady_clock::now() < limit) {
            size_t sent = 0;
            rc = socket.send("NOOP\r\n", 6, sent);
            if (rc == 0) waitStep(10);
        }
        EXPECT_NE(rc, 0);
    }
}
