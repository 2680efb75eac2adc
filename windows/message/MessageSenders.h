#pragma once
// The workers that write the window's message somewhere: to an SMTP or NNTP
// server at once, into a folder (the outbox, the sent copy, a save), or to a
// file. Each composes from a draft taken on the window's thread before it
// starts and reports through the window's progress dialog.

#include <atomic>
#include <mutex>
#include "base/Thread.h"
#include "mail/MessagePart.h"
#include "windows/message/AddressForms.h"
#include "windows/message/MessageDraft.h"

class AppServices;
class LineStream;
class Mailbox;
class ProgressDialog;
class TcpClient;

// Where an immediate send goes: the provider box names a provider, or a
// server typed as host or host:port.
struct SendTarget {
    String host;
    int port = 0;
    bool authenticate = false;
    String user, password;
    bool typedPort = false;
};
// False when a typed port is not a number from 1 to 65535.
bool parseSendTarget(const String& providerText, bool news, const class Configuration& config, SendTarget& target);

class StreamSender : public Thread {
public:
    StreamSender(AppServices& app, ProgressDialog& progress, MessageDraft draft, bool send);
    ~StreamSender() override { join(); }

    int32_t singlePartEncoding = MessagePart::Encoding8bit;
    int32_t textPartEncoding = MessagePart::Encoding8bit;

    // Set by a run after which the window closes itself.
    bool closesWindow() const { return closesWindow_; }
    // A save or a send that the window counts as done (its modified flag goes).
    bool succeeded() const { return succeeded_; }

protected:
    void run() override;
    // Composes the whole message into the sink (the private lines when the
    // send flag is clear). False on a failed write or a stop, and at an
    // attachment that cannot be opened (told in a box; composeFailure_).
    bool compose(LineStream& sink, bool send);
    // Saves into a folder from this thread: a new message of `target`, or a
    // rewrite of fileName in folderName. True when it succeeded.
    bool saveIntoFolder(Mailbox* target, const String& folderName, const String& fileName);

    AppServices& app_;
    ProgressDialog& progress_;
    MessageDraft draft_;
    AddressForms forms_;
    bool send_;
    bool closesWindow_ = false;
    bool succeeded_ = false;
    // Why the last compose failed when it was not the sink: "" otherwise.
    String composeFailure_;
};

class SmtpSender : public StreamSender {
public:
    SmtpSender(AppServices& app, ProgressDialog& progress, MessageDraft draft)
        : StreamSender(app, progress, std::move(draft), true) { setName("StreamSender"); }

    // A stop also ends a wait for the server, which no step boundary would.
    int32_t requestStop() override;
    // A certificate the system does not vouch for: asks the user (over the
    // progress dialog) and keeps it when accepted; true to connect again.
    bool acceptCertificate(TcpClient& client);

protected:
    void run() override;
    void onTerminate() override;
    // After a send that went through: the copy and the final texts.
    void finishSent();
    // The common start of both sends: the server from the provider box, the
    // client set up. False (and the run ended) when it cannot go on.
    bool prepare(TcpClient& client, const char* name, bool news);
    // The run's end: sent (the copy and "Invio eseguito"), or the failure text.
    void end(bool sent, const String& failureText);
    void fail(const String& errorText);
    void failConnect(const String& errorText);
    // The connection a stop may end, set and cleared under the lock so that
    // it is never aborted after the run has let it go.
    void setClient(TcpClient* client);
    void abortClient();
    std::mutex clientLock_;
    TcpClient* client_ = nullptr;
};

class NntpSender : public SmtpSender {
public:
    using SmtpSender::SmtpSender;

protected:
    void run() override;
};

class FolderSaver : public StreamSender {
public:
    // A new message in `target`, or (target null) a rewrite of fileName in folderName.
    FolderSaver(AppServices& app, ProgressDialog& progress, MessageDraft draft, Mailbox* target,
                const String& folderName, const String& fileName, bool closeWindow)
        : StreamSender(app, progress, std::move(draft), false),
          target_(target), folderName_(folderName), fileName_(fileName), closeWindow_(closeWindow) {
        setName("StreamSender");
    }

protected:
    void run() override;

private:
    Mailbox* target_;
    String folderName_, fileName_;
    bool closeWindow_;
};

class FileSaver : public StreamSender {
public:
    FileSaver(AppServices& app, ProgressDialog& progress, MessageDraft draft, const String& path)
        : StreamSender(app, progress, std::move(draft), true), path_(path) { setName("StreamSender"); }

protected:
    void run() override;

private:
    String path_;
};
