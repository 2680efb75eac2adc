#pragma once
// Filling the message window from a message: the "Receiver" reads it from a
// stream (a mailbox access lent by the mailbox window, positioned on the
// retrieved message), the file loader from a message file. Both run under
// the window's progress dialog; attachments are decoded piece by piece into
// temporary files, never held in memory.

#include <atomic>
#include <memory>
#include "base/LineStream.h"
#include "base/String.h"
#include "base/Thread.h"

class MessageWindow;
class ProgressDialog;

// Bytes decoded per call while an attachment is written to its file; the
// stop request is looked at between calls.
inline constexpr size_t kAttachmentChunk = 8192;
// The same for a text part going into the window's text (or an HTML part
// into its file).
inline constexpr size_t kTextChunk = 65536;

// The loading itself, on the calling thread: 0 when everything was read,
// 1 on a failure, 2 when stopped. `stop` is looked at between pieces.
int32_t loadMessageIntoWindow(MessageWindow& window, ProgressDialog& progress, LineStream& source, int64_t size,
                              const std::atomic<bool>& stop);

// True when the last failed read of the source was a failure (a dropped
// connection, a read error) rather than the end of the message.
bool sourceReadFailed(LineStream& source);

class Receiver : public Thread {
public:
    Receiver(MessageWindow& window, ProgressDialog& progress, LineStream* source, int64_t size)
        : window_(window), progress_(progress), source_(source), size_(size) {
        setName("Receiver");
    }
    ~Receiver() override { join(); }

protected:
    // A kill ("Termina") is a stop here: the loader leaves at its next look
    // at the stop request, or when the read it waits in ends (a silent
    // server fails it with the connection's time-outs), and gives the
    // access back not whole. Closing the mailbox's connection instead would
    // end the mailbox's session without its QUIT: what it moved from a POP3
    // server would be downloaded again.
    void run() override;
    MessageWindow& window_;
    ProgressDialog& progress_;
    LineStream* source_;
    int64_t size_;
};

// A Receiver that first opens a message file.
class FileReceiver : public Receiver {
public:
    FileReceiver(MessageWindow& window, ProgressDialog& progress, const String& path)
        : Receiver(window, progress, nullptr, 0), path_(path) {
        setName("FileReceiver");
    }

protected:
    void run() override;

private:
    String path_;
};

// The window's two loaders and the progress dialog they share.
class MessageLoader {
public:
    explicit MessageLoader(MessageWindow& window);
    ~MessageLoader();
    // The loan of the window (when there is one) is given back when this
    // returns: whole when the message was read to its end.
    int32_t loadStream(LineStream* source, int64_t size);
    int32_t loadFile(const String& path);
    // A loader runs and has been asked to stop (the progress dialog's Cancel).
    bool stopRequested() const;
    // Stops a loader that still runs, waiting up to limitMs for each.
    void stopLoaders(int32_t limitMs);
    // A loader's thread has not ended yet (it gives the loan back itself).
    bool anyAlive() const;

private:
    int32_t run(Thread& worker);
    MessageWindow& window_;
    std::unique_ptr<ProgressDialog> progress_;
    std::unique_ptr<Receiver> stream_;
    std::unique_ptr<FileReceiver> file_;
};
