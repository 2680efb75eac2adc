#pragma once
// The mailbox session worker "MailChecker": one per mailbox window. The
// window posts numbered commands (MailCommands.h); the worker runs them one
// at a time, in the order posted, against the window's MailboxAccess, and
// reports each step as a line of the window's operation log.
//
// Parameters handed over with a command (job arrays, open requests) belong
// to the worker, which frees them after the command whether or not it ran;
// commands still queued when the worker stops are dropped the same way.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include "base/MessageLoop.h"
#include "base/String.h"
#include "base/Thread.h"
#include "engine/AccessLending.h"
#include "engine/ListedHeaders.h"
#include "engine/MailCommands.h"
#include "engine/MessageJob.h"

class Configuration;
class MailboxAccess;
class MailboxWindowLink;
class Mailbox;
class Provider;
class TcpClient;
class Message;

class MailChecker : public Thread, public MessageLoop {
public:
    // foldersDirectory ends in "/" (copies into folders are made below it).
    MailChecker(MailboxAccess* access, MailboxWindowLink* window, Configuration* configuration,
                const String& foldersDirectory);
    ~MailChecker() override;

    // The mailbox window's way of giving a command: starts the worker when
    // it is not running and posts, retrying. 0 on success; otherwise the
    // error box was shown ("Invio comando al Controllore Posta fallito." or
    // "Controllore Posta non attivo.") and the command's parameter freed.
    int32_t postCommand(uint32_t id, uintptr_t wParam, intptr_t lParam, uint64_t ownerWindow = 0);
    // The same for a command that hands an object over (see CommandObject):
    //   checker.postCommand<MailCommand::Copy>(n, std::make_unique<MessageJob>(job));
    template <uint32_t Command>
    int32_t postCommand(uintptr_t wParam, std::unique_ptr<CommandObjectType<Command>> object,
                        uint64_t ownerWindow = 0) {
        return postCommand(Command, wParam, handOver(std::move(object)), ownerWindow);
    }

    // Closes the access's connection first, so that a blocked call returns,
    // then sets the stop flag and ends the loop.
    int32_t requestStop() override;

    // The window's stop command. A running worker is asked to stop; when a
    // stop is already pending the user is asked whether to stop waiting, and
    // Yes kills the worker. 1 when it was killed: the window then starts a
    // new MailChecker and keeps this one until threadAlive() is false.
    int32_t stopFromWindow(uint64_t ownerWindow = 0);

    MailboxAccess* access() const { return access_; }

    // The new messages once the user has seen every message up to
    // `readMark`, a message number of this session. Numbers stay as they
    // were until the session ends (a POP3 server renumbers at QUIT), so a
    // message removed at or below the mark has lowered the last count
    // without being one of the messages above it. Any thread.
    int32_t newCountAbove(int32_t readMark);

    // After "retrieved", "opened as" and "forward ready" the access is lent
    // to the message window's loader, and the next command waits until the
    // loader gives it back (see AccessLending.h). The lending is the
    // access's: a stop does not end a loan, so a worker started after it
    // (this one again, or a new one on the same access) waits for the
    // loader as well before it touches the access.
    std::shared_ptr<AccessLending> accessLending() const { return lending_; }

    // Pause between two listed headers, so that the window keeps up with
    // the rows it is sent. 0 (the default): 10 ms only while the window has
    // more than kWindowBacklog messages waiting; a listing the window keeps
    // up with is not slowed down. Above 0: that pause before every header.
    // Listed headers go to the window together (ListedHeaders), at most
    // kHeadersPerHandOver at a time and none waiting longer than
    // kHandOverMs, nor while the worker waits for the next one (a server's
    // answer: only a read-ahead listing is handed over in batches). The
    // backlog is counted in headers, kWindowBacklog hand-overs of
    // kHeadersPerHandOver each: a listing handed over a header at a time
    // (a server without pipelining) may have that many hand-overs waiting.
    void setHeaderPauseMs(int32_t ms) { headerPauseMs_ = ms; }
    static constexpr size_t kWindowBacklog = 16;
    static constexpr size_t kHeadersPerHandOver = 256;
    static constexpr int64_t kHandOverMs = 10;
    // A preview (and a copy of one) reads the header and this many body lines.
    static constexpr int32_t kPreviewLines = 200;
    // A long copy or send logs its progress at most this often.
    static constexpr int64_t kProgressEverySeconds = 4;

    // Frees what a command message carries (for callers that could not post it).
    static void releaseParameters(uint32_t id, uintptr_t wParam, intptr_t lParam);

    // Runs one command on the calling thread, as the loop does (it takes
    // over the command's object), except that it does not wait for a lent
    // access: the caller reads the message itself.
    void execute(uint32_t id, uintptr_t wParam, intptr_t lParam);

protected:
    void run() override;
    void onTerminate() override;

private:
    // Log lines go to the window as posted copies.
    void log(const String& text);
    bool stopRequested() const { return stopping_.load() || isStopRequested(); }

    void connect();
    void disconnect();
    // Syncs the moves waiting for the QUIT and ends the session with it (or
    // without, when the sync failed, so that the server keeps the messages).
    void endSession();
    void check();
    // Counts the new messages of a check that found `count` and posts their
    // headers to the window; false when a stop broke the listing off.
    bool listNewHeaders(int32_t count);
    // The pause before each listed header (see setHeaderPauseMs).
    void waitForWindow();
    // A listed header joins the next hand-over, which goes when full or
    // due, and before the worker waits for the next header.
    void queueHeader(std::unique_ptr<Message> header, int32_t number, String logLine);
    // Hands over the listed headers waiting, if any; a log line never
    // overtakes them.
    void handOverHeaders();
    void preview(int32_t n, intptr_t flags);
    void open(int32_t n);
    void openAs(int32_t n, const OpenRequest* request);
    void forward(int32_t n);
    // True when the copy succeeded.
    bool copy(int32_t n, const MessageJob& job);
    bool remove(int32_t n, bool selectNext);
    void detail(int32_t n);
    void ping();
    void send(int32_t count, const MessageJob* jobs);
    void sendOne(const MessageJob& job);
    // Submits stored message n through the provider's SMTP server, or posts
    // it through its NNTP server; 0, or the first failure's code (logged).
    int32_t submitStored(int32_t n, Provider* provider, int64_t size);
    int32_t postStored(int32_t n, Provider* provider, int64_t size);
    // Copies stored message n, without the private lines of its header, to
    // writeLine (the SMTP text or the NNTP article); 0, or the failure's
    // code with the connection closed and the log saying why.
    int32_t transmitStored(int32_t n, int64_t size, TcpClient& client,
                           const std::function<bool(std::string_view)>& writeLine);
    // A refused command: its error text logged, then QUIT.
    int32_t refusedBy(TcpClient& client, int32_t code);
    // Broken off (stopped, or cut inside the text): closed without QUIT.
    int32_t breakOff(TcpClient& client, int32_t code, const String& why);
    void copyMany(int32_t count, const MessageJob* jobs);
    void deleteMany(int32_t count, const MessageJob* jobs);
    void closeWhenDone();
    void setNewCount(int32_t count);

    // Reads and drops what is left of the fetched message; false when the
    // source broke off.
    bool drainAccess();
    // Hands the access to the window's loader with the notification; false
    // (the access taken back and drained) when the window did not get it.
    bool lendWith(uint32_t notification, int32_t n, intptr_t lParam);
    // Waits for a lent access before the next command; false on a stop.
    // The rest of a message the loader left is read away; when it cannot be
    // (the connection broke or went silent under the loader) the session
    // ends as a disconnect would, committing what was moved, and the
    // commands that need the connection are logged as not run until the
    // next connect.
    bool awaitAccess();
    static bool needsConnection(uint32_t id);
    void raiseReadMark(int32_t n);
    void dropQueuedCommands();
    // A POP3 server deletes what DELE marked only at QUIT
    // (deletesAtDisconnect). Files moved from such a server are therefore
    // made durable in one go before the QUIT instead of one by one (two disk
    // syncs per message); an abort leaves the deletions undone.
    // Syncs the files of the moves waiting for the QUIT; 0 or the error.
    int32_t makeMovesDurable();
    // The SMTP or NNTP client of the message being sent, so that a stop
    // closes its connection too (a server that stops answering would
    // otherwise hold the worker until the socket's time-out).
    void setActiveClient(TcpClient* client);
    void abortActiveClient();
    friend class ActiveClient;

    MailboxAccess* access_;
    MailboxWindowLink* window_;
    Configuration* configuration_;
    String foldersDirectory_;
    int32_t headerPauseMs_ = 0;
    // Set first thing by a stop request, so that an operation the stop
    // breaks off already sees why when its connection fails.
    std::atomic<bool> stopping_{false};
    std::vector<String> movesToSync_;
    bool readerBrokeOff_ = false;   // see awaitAccess
    // The messages removed in this session (see newCountAbove).
    std::mutex removedLock_;
    std::vector<int32_t> removed_;
    std::unique_ptr<ListedHeaders> listed_;   // the next hand-over, or none
    int64_t listedSinceMs_ = 0;
    size_t lastHandOverSize_ = kHeadersPerHandOver;   // headers in the last hand-over
    std::shared_ptr<AccessLending> lending_;
    std::mutex clientLock_;
    TcpClient* activeClient_ = nullptr;
};

// "37% (12K)": progress of a copy or a submission; with an unknown size
// (0) only the kilobytes.
String progressText(int64_t bytes, int64_t size);
// The new messages after a check that found `count`: the new count carried
// over when nothing was counted before (lastCount -1), else what the count
// grew by on top of the old new count; never below 0 or past INT32_MAX.
int32_t newMessageCount(int32_t count, int32_t lastCount, int32_t newCount);
// The messages above the read mark: lastCount - readMark, plus the removed
// messages numbered at or below the mark; never below 0.
int32_t newCountAboveMark(int32_t lastCount, int32_t readMark, int32_t removedAtOrBelow);
// Seconds on a monotonic clock, for the progress lines' pace.
int64_t progressSeconds();
