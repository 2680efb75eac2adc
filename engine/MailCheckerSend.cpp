// Sending the messages stored in the outbox: the private lines the message
// window left in each one say which provider to use and which folder keeps
// the sent copy; they never reach a server. A message leaves the outbox only
// after it was accepted and, when a sent folder is known, after its copy
// there is safely on disk.
#include "config/Configuration.h"
#include "base/ResultCode.h"
#include "engine/MailChecker.h"
#include "engine/MailboxAccess.h"
#include "engine/MailboxWindowLink.h"
#include "engine/WorkerTexts.h"
#include "mail/Address.h"
#include "mail/Message.h"
#include "mail/PrivateHeaders.h"
#include "net/NntpClient.h"
#include "net/SmtpClient.h"

namespace {

// What the header scan in sendOne() found out. The pointers are borrowed from the configuration; a
// null provider means that the default is tried, a null sentFolder that no copy is kept.
struct StoredHeaders {
    bool news = false;
    Provider* provider = nullptr;
    Mailbox* sentFolder = nullptr;
};

}  // namespace

// Makes a client reachable by a stop request for as long as it exists.
class ActiveClient {
public:
    ActiveClient(MailChecker& checker, TcpClient& client) : checker_(checker) { checker_.setActiveClient(&client); }
    // Has to run before the client is destroyed, or a stop could reach a dead object. Locals are
    // destroyed in reverse order, so this guard is declared after its client.
    ~ActiveClient() { checker_.setActiveClient(nullptr); }
    ActiveClient(const ActiveClient&) = delete;
    ActiveClient& operator=(const ActiveClient&) = delete;

private:
    MailChecker& checker_;
};

// A message that fails does not hold up the ones after it; only a stop ends the run early.
void MailChecker::send(int32_t count, const MessageJob* jobs) {
    for (int32_t i = 0; i < count; ++i) {
        if (stopRequested())
            break;
        sendOne(jobs[i]);
    }
}

// Works in three passes over the stored message: the header decides the route, the chosen client
// sends the text, and then the message is moved to the sent folder or removed. Each pass fetches
// it anew, so the one before must have read its fetch to the end.
void MailChecker::sendOne(const MessageJob& job) {
    int32_t n = job.messageNumber;
    log(String(WorkerText::SendPrefix) + String::fromInt(n));
    StoredHeaders stored;
    stored.sentFolder = configuration_ ? configuration_->sentFolder : nullptr;
    if (access_->fetchHeaders(n, 0) != 0) {
        window_->setErrorSeen(true);
        return;
    }
    String line;
    bool inHeader = true;
    while (access_->nextLine(line)) {
        if (stopRequested())
            break;
        // Lines after the header are read and dropped instead of ending the loop, so that the
        // access is free for the next fetch.
        if (!inHeader)
            continue;
        if (line.isEmpty()) {
            inHeader = false;
            continue;
        }
        int colon = line.find(':');
        if (colon < 0)
            continue;
        String name = line.left(colon);
        String value = line.mid(colon + 1);
        value.trimLeft();
        // The mere presence of this line makes the message a news article, which then goes to the
        // NNTP server only.
        if (name.equalsIgnoreCase("Newsgroups"))
            stored.news = true;
        else if (isPrivateHeader(name.view(), privateProviderField))
            stored.provider = configuration_ ? configuration_->findProvider(value) : nullptr;
        else if (isPrivateHeader(name.view(), privateSentFolderField))
            stored.sentFolder = configuration_ ? configuration_->findMailbox(value) : nullptr;
    }
    // A header read only in part must not decide the route: with the Newsgroups line missed, an
    // article would go out as mail.
    if (stopRequested() || access_->readFailed()) {
        window_->setErrorSeen(true);
        return;
    }

    int32_t result;
    if (stored.news) {
        // The provider named in the job wins over the one stored in the message, and that one over
        // the configured default.
        Provider* provider = job.newsProvider ? job.newsProvider : stored.provider;
        if (!provider && configuration_)
            provider = configuration_->defaultNewsProvider;
        if (!provider) {
            log(WorkerText::NoNewsProvider);
            window_->setErrorSeen(true);
            return;
        }
        result = postStored(n, provider, job.size);
    } else {
        Provider* provider = job.mailProvider ? job.mailProvider : stored.provider;
        if (!provider && configuration_)
            provider = configuration_->defaultMailProvider;
        if (!provider) {
            log(WorkerText::NoMailProvider);
            window_->setErrorSeen(true);
            return;
        }
        result = submitStored(n, provider, job.size);
    }
    if (result != 0) {
        window_->setErrorSeen(true);
        return;
    }

    bool leftOutbox;
    if (stored.sentFolder) {
        MessageJob move;
        move.targetFolder = stored.sentFolder;
        move.messageNumber = n;
        move.size = job.size;
        move.move = 1;
        move.selectNext = job.selectNext;
        leftOutbox = copy(n, move);
    } else {
        leftOutbox = remove(n, job.selectNext != 0);
    }
    // Sent but still in the outbox (its copy could not be written): the
    // window shows itself so that the user reads why.
    if (!leftOutbox)
        window_->setErrorSeen(true);
    // Also posted when the message is still in the outbox, since by now the server has accepted
    // it.
    window_->postToMainWindow(MainNotify::MessageSent, lend<uintptr_t>(access_->mailbox()), 0);
}


// A stop closes the connection under a running command, which then looks like a refusal; that case
// is told apart first and gets no QUIT. The code is handed back unchanged so that callers can
// return this call directly.
int32_t MailChecker::refusedBy(TcpClient& client, int32_t code) {
    if (stopRequested()) {
        client.abort();
        log(WorkerText::Interrupted);
        return code;
    }
    log(client.errorText());
    client.quit();
    return code;
}

int32_t MailChecker::breakOff(TcpClient& client, int32_t code, const String& why) {
    client.abort();
    if (!why.isEmpty())
        log(why);
    return code;
}

// Expects the server to have accepted DATA or POST already. On 0 the connection is still open and
// the caller has to end the text; on any other result it is closed and the caller just returns.
int32_t MailChecker::transmitStored(int32_t n, int64_t size, TcpClient& client,
                                    const std::function<bool(std::string_view)>& writeLine) {
    if (stopRequested())
        return breakOff(client, kResultNegative, WorkerText::Interrupted);
    if (access_->retrieve(n) != 0)
        return breakOff(client, kResultNegative, access_->errorText());
    String line;
    bool inHeader = true;
    int64_t bytes = 0;
    int64_t mark = progressSeconds();
    for (;;) {
        if (stopRequested())
            return breakOff(client, kResultNegative, WorkerText::Interrupted);
        if (!access_->nextLine(line))
            break;
        // The 2 stands for the line end, so a line of 70 characters counts as 72. Private lines
        // are counted as well, because progress is measured by what is read, not by what is sent.
        bytes += static_cast<int64_t>(line.size()) + 2;
        int64_t now = progressSeconds();
        // With the mark at second 100, nothing is logged at 104; at 105 a line is logged and the
        // mark moves to 105.
        if (now - mark > kProgressEverySeconds) {
            log(progressText(bytes, size));
            mark = now;
        }
        // Only header lines are filtered; a body line that looks like a private one is sent as it
        // is.
        if (inHeader) {
            if (line.isEmpty())
                inHeader = false;
            else if (isPrivateHeaderLine(line))
                continue;
        }
        if (!writeLine(line.view())) {
            String why = stopRequested() ? String(WorkerText::Interrupted) : client.errorText();
            // A failed write without an error code must not return 0, which callers take for
            // success.
            return breakOff(client, client.lastError() ? client.lastError() : kResultNegative, why);
        }
    }
    // A stored message that could not be read to its end is not sent cut.
    if (access_->readFailed())
        return breakOff(client, kResultNegative, access_->errorText());
    return 0;
}

int32_t MailChecker::submitStored(int32_t n, Provider* provider, int64_t size) {
    Message message;
    if (access_->fetchHeaders(n, 0) != 0) {
        log(access_->errorText());
        return kResultNegative;
    }
    // The addresses are needed before the text is sent, so the header is parsed in a fetch of its
    // own and drained before transmitStored() retrieves the whole message.
    message.parseHeaders(*access_);
    if (!drainAccess()) {
        log(access_->errorText());
        return kResultNegative;
    }
    if (stopRequested())
        return kResultNegative;

    SmtpClient client;
    ActiveClient reachable(*this, client);
    const ServerSettings& smtp = provider->smtp;
    client.setUp(provider->name, smtp.host, smtp.port, smtp.authenticate, smtp.user, smtp.password);
    int32_t result = client.connect("domain");
    if (result != 0) {
        log(stopRequested() ? String(WorkerText::Interrupted) : client.errorText());
        return result;
    }
    // From here on every way out closes the connection: QUIT after a refused
    // command; a plain close when stopped, or when the text was cut in the
    // middle of DATA (a QUIT there would be taken as more text).
    if (stopRequested())
        return breakOff(client, kResultNegative, WorkerText::Interrupted);
    if ((result = client.mailFrom(extractAddress(message.rawFrom.isEmpty() ? message.from.view() : message.rawFrom.view()))) != 0)
        return refusedBy(client, result);
    // All three lists become envelope recipients alike. One refused address ends the submission
    // before DATA, so in that case nobody receives the message.
    for (LockedArray* list : {&message.recipients, &message.ccList, &message.bccList}) {
        for (int32_t i = 0; i < list->count(); ++i) {
            if (stopRequested())
                return breakOff(client, kResultNegative, WorkerText::Interrupted);
            if ((result = client.rcptTo(extractAddress(*list->get<String>(i)))) != 0)
                return refusedBy(client, result);
        }
    }
    if (stopRequested())
        return breakOff(client, kResultNegative, WorkerText::Interrupted);
    if ((result = client.data()) != 0)
        return refusedBy(client, result);
    result = transmitStored(n, size, client, [&](std::string_view text) { return client.writeLine(text); });
    if (result != 0)
        return result;
    // The server's answer to the end of the text decides whether it took the message; a refusal
    // here still keeps the message in the outbox.
    if ((result = client.endData()) != 0)
        return refusedBy(client, result);
    // The message is accepted by now, so the outcome of the QUIT does not matter: reporting a
    // failure would keep it in the outbox to be sent twice.
    client.quit();
    return 0;
}

// Needs no header pass of its own, unlike submitStored(): the server takes the groups from the
// article's Newsgroups line.
int32_t MailChecker::postStored(int32_t n, Provider* provider, int64_t size) {
    if (stopRequested())
        return kResultNegative;
    NntpClient client;
    ActiveClient reachable(*this, client);
    const ServerSettings& nntp = provider->nntp;
    client.setUp(provider->name, nntp.host, nntp.port, nntp.authenticate, nntp.user, nntp.password);
    int32_t result = client.connect();
    if (result != 0) {
        log(stopRequested() ? String(WorkerText::Interrupted) : client.errorText());
        return result;
    }
    // Catches a stop that came before the client was registered and so found no connection to
    // close.
    if (stopRequested())
        return breakOff(client, kResultNegative, WorkerText::Interrupted);
    if ((result = client.post()) != 0)
        return refusedBy(client, result);
    // Once POST was accepted a QUIT would be article text: a failure closes.
    result = transmitStored(n, size, client, [&](std::string_view text) { return client.postLine(text); });
    if (result != 0)
        return result;
    // As with endData(), only this answer tells whether the article was taken.
    if ((result = client.endPost()) != 0)
        return refusedBy(client, result);
    client.quit();
    return 0;
}
