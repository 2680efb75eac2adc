// Sending at once: SMTP for mail, NNTP for news, then the sent copy.
#include <cstdlib>
#include "config/Configuration.h"
#include "engine/AcceptedCertificates.h"
#include "windows/AppServices.h"
#include "mail/Address.h"
#include "net/HostPort.h"
#include "net/NntpClient.h"
#include "net/SmtpClient.h"
#include "ui/ProgressDialog.h"
#include "windows/CertificateQuestion.h"
#include "windows/message/MessageSenders.h"

namespace {
// These ports apply when neither the typed text nor the provider's settings give one.
constexpr int kSmtpPort = 25;
constexpr int kNntpPort = 119;

// The lines of an article go out through postLine, which doubles a leading dot.
class PostingSink : public LineStream {
public:
    explicit PostingSink(NntpClient& client) : client_(client) {}
    // The sink takes writes and offers nothing to read, so a read reports zero bytes and false.
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return false; }
    bool atEnd() override { return true; }
    using LineStream::writeLine;
    // A rest left by write() is put in front, so both halves go out as one line. The count
    // includes the CR LF: with nothing pending, "abc" counts 5.
    bool writeLine(std::string_view text, size_t& count) override {
        if (!pending_.isEmpty()) {
            pending_ += text;
            text = pending_.view();
        }
        count = text.size() + 2;
        const bool ok = client_.postLine(text);
        // Cleared after the post, because text may be a view into pending_.
        pending_.clear();
        return ok;
    }
    // Raw writes are cut into lines at CR LF; a rest waits for the next line.
    bool write(const void* data, size_t length, size_t& count) override {
        // "a\r\nb" posts "a" and keeps "b" for the next write, writeLine or flushRest.
        std::string_view in(static_cast<const char*>(data), length);
        count = length;
        for (;;) {
            size_t end = in.find("\r\n");
            if (end == std::string_view::npos) break;
            pending_ += in.substr(0, end);
            String line = pending_;
            pending_.clear();
            if (!client_.postLine(line.view())) return false;
            in.remove_prefix(end + 2);
        }
        pending_ += in;
        return true;
    }
    // Must run after composing and before endPost, or a last line without CR LF would be left out
    // of the article.
    bool flushRest() {
        if (pending_.isEmpty()) return true;
        String line = pending_;
        pending_.clear();
        return client_.postLine(line.view());
    }

private:
    NntpClient& client_;
    String pending_;
};

}  // namespace

// A typed port wins over the provider's: "host:2525" stays at 2525 even when "host" names a
// provider with another port. On false the target holds its defaults, with an empty host.
bool parseSendTarget(const String& providerText, bool news, const Configuration& config, SendTarget& target) {
    target = SendTarget();
    // "host", "host:port", "[v6 address]:port" or a bare v6 address.
    String server;
    int port = 0;
    if (!splitHostPort(providerText.view(), server, port)) return false;
    if (port != 0) {
        target.port = port;
        target.typedPort = true;
    }
    target.host = server;
    // The typed host is first taken as a provider name; without a match it stays the server
    // itself, and no user or password is filled in.
    if (const Provider* p = config.findProvider(server.view())) {
        const ServerSettings& s = news ? p->nntp : p->smtp;
        target.host = s.host;
        if (!target.typedPort) target.port = s.port;
        target.authenticate = s.authenticate;
        target.user = s.user;
        target.password = s.password;
    }
    if (target.port == 0) target.port = news ? kNntpPort : kSmtpPort;
    return true;
}

// The client is a local of run(); this pointer is how another thread reaches it, so end() clears
// it before run() returns.
void SmtpSender::setClient(TcpClient* client) {
    std::lock_guard<std::mutex> hold(clientLock_);
    client_ = client;
}

void SmtpSender::abortClient() {
    std::lock_guard<std::mutex> hold(clientLock_);
    // Aborting under the lock keeps end() from clearing the pointer, and so run() from destroying
    // the client, during the call.
    if (client_) client_->abort();
}

// The stop is requested before the abort, so that when the abort makes a network call fail, fail()
// finds the request and reports a cancelled sending.
int32_t SmtpSender::requestStop() {
    const int32_t result = StreamSender::requestStop();
    abortClient();
    return result;
}

void SmtpSender::onTerminate() { abortClient(); }

// The message is already out here, so a copy that cannot be saved changes the text and keeps the
// window open, but the sending still counts as succeeded.
void SmtpSender::finishSent() {
    succeeded_ = true;
    Mailbox* copy = nullptr;
    if (draft_.keepCopy) copy = draft_.copyFolder ? draft_.copyFolder : app_.configuration().sentFolder;
    String text = "Invio eseguito";
    if (copy) {
        if (saveIntoFolder(copy, String(), String())) closesWindow_ = true;
        else text = "Invio eseguito (ma non salvato)";
    }
    progress_.setProgress(100);
    progress_.setText(text);
    progress_.complete(closesWindow_);
}

// On false the operation has already been ended through end(), so the caller just returns.
bool SmtpSender::prepare(TcpClient& client, const char* name, bool news) {
    progress_.reset();
    progress_.setText("Invio in corso...");
    SendTarget target;
    // The result is not needed: a text that cannot be split leaves the host empty, which is caught
    // below.
    parseSendTarget(draft_.provider, news, app_.configuration(), target);
    setClient(&client);
    client.setUp(name, target.host, target.port, target.authenticate, target.user, target.password);
    // Setting up cannot fail here; a provider without a server name can.
    if (target.host.isEmpty()) {
        end(false, "Creazione servizio fallita.");
        return false;
    }
    progress_.setProgress(20);
    progress_.setText("Connessione in corso...");
    // A stop requested before setClient found no client to abort, so it is looked for once more
    // before connecting.
    if (isStopRequested()) {
        end(false, "Invio annullato");
        return false;
    }
    return true;
}

void SmtpSender::end(bool sent, const String& failureText) {
    setClient(nullptr);
    if (sent) {
        finishSent();
        finish(0);
        return;
    }
    progress_.setText(failureText);
    progress_.complete(false);
    finish(1);
}

void SmtpSender::fail(const String& errorText) {
    end(false, isStopRequested() ? String("Invio annullato") : "Invio fallito. " + errorText);
}

void SmtpSender::failConnect(const String& errorText) {
    end(false, isStopRequested() ? String("Invio annullato") : "Connessione fallita. " + errorText);
}

// Without a certificate store, or once a stop is requested, the refusal stands and the user is not
// asked.
bool SmtpSender::acceptCertificate(TcpClient& client) {
    AcceptedCertificates* accepted = app_.acceptedCertificates();
    return accepted && !isStopRequested() && askToAcceptCertificate(*accepted, progress_.handle(), client.certificateIssue());
}

void SmtpSender::run() {
    SmtpClient client;
    if (!prepare(client, "SmtpClient", false)) return;
    int32_t connected = client.connect("domain");
    // One more attempt follows an accepted certificate; a second refusal is reported as a failed
    // connection.
    if (connected == kCertificateRefused && acceptCertificate(client)) connected = client.connect("domain");
    if (connected != 0) return failConnect(client.errorText());
    progress_.setProgress(40);
    progress_.setText("Invio messaggio in corso...");
    int32_t rc = client.mailFrom(extractAddress(forms_.senderForm(draft_.sender).view()));
    // Rows of every kind get an envelope recipient, Bcc too. The first refused one ends the loop
    // and fails the sending for all.
    for (size_t i = 0; rc == 0 && i < draft_.recipients.size(); ++i)
        rc = client.rcptTo(forms_.envelopeAddress(draft_.recipients[i].text));
    if (rc == 0) rc = client.data();
    // When composing fails, endData is not called and the connection is aborted below, so the
    // message is not completed.
    if (rc == 0) rc = compose(client, true) ? client.endData() : 1;
    if (rc != 0) {
        const String text = composeFailure_.isEmpty() ? client.errorText() : composeFailure_;
        client.abort();
        return fail(text);
    }
    progress_.setProgress(80);
    progress_.setText("Disconnessione in corso...");
    client.quit();
    end(true, String());
}

void NntpSender::run() {
    NntpClient client;
    if (!prepare(client, "NntpClient", true)) return;
    int32_t connected = client.connect();
    if (connected == kCertificateRefused && acceptCertificate(client)) connected = client.connect();
    if (connected != 0) return failConnect(client.errorText());
    int32_t rc = client.post();
    if (rc == 0) {
        progress_.setProgress(40);
        progress_.setText("Invio messaggio in corso...");
        PostingSink sink(client);
        if (!compose(sink, true) || !sink.flushRest()) {
            rc = 1;
        } else {
            progress_.setProgress(70);
            progress_.setText("Completamento invio in corso...");
            rc = client.endPost();
        }
    }
    // Taken before quit or abort, so that closing the connection cannot change the reported
    // reason. A composing failure goes before the client's text.
    const String errorText = composeFailure_.isEmpty() ? client.errorText() : composeFailure_;
    progress_.setProgress(80);
    progress_.setText("Disconnessione in corso...");
    // Also after a failure, while the server still listens; an article cut
    // short at an attachment is not ended but dropped with the connection.
    if (!composeFailure_.isEmpty()) client.abort();
    else if (rc == 0 || (!isStopRequested() && client.isAlive())) client.quit();
    if (rc != 0) return fail(errorText);
    end(true, String());
}
