// The worker's copy and delete commands. A copy with move deletes the source
// only after the new file is completely written and on disk; a copy that
// stops half-way removes its partial file (the original is still where it
// was, so nothing is lost).
#include <cerrno>
#include "config/Mailbox.h"
#include "engine/MailChecker.h"
#include "engine/MailboxAccess.h"
#include "engine/MailboxWindowLink.h"
#include "engine/WorkerTexts.h"
#include "mail/FolderDirectory.h"
#include "mail/FolderWriter.h"

namespace {

// "Subject: ** TRONCATO ** " + everything after the line's first colon.
bool isSubjectLine(const String& line, int colon) {
    String name = line.left(colon);
    return name.upper().equals("SUBJECT");
}

}  // namespace

bool MailChecker::copy(int32_t n, const MessageJob& job) {
    bool preview = job.previewOnly != 0;
    log((preview ? WorkerText::CopyPreviewPrefix : WorkerText::CopyPrefix) + String::fromInt(n));

    // Which side failed decides whose error text the log shows.
    String failure;
    FolderWriter writer;
    LineStream* out = nullptr;
    if (!job.targetFolder) {
        log(folderErrorText(ENOENT));
        return false;
    }
    writer.setUp(foldersDirectory_, job.targetFolder->name);
    if (writer.createMessage(out) != 0) {
        log(writer.errorText());
        return false;
    }
    int32_t fetched = preview ? access_->fetchHeaders(n, kPreviewLines) : access_->retrieve(n);
    if (fetched != 0) {
        writer.discard();
        log(access_->errorText());
        return false;
    }

    bool failed = false;
    bool writeFailed = false;
    bool inHeader = true;
    int64_t bytes = 0;
    int64_t mark = progressSeconds();
    String line;
    String replaced;
    while (!access_->atEnd()) {
        if (stopRequested()) {
            failed = true;
            break;
        }
        if (!access_->nextLine(line))
            break;
        bytes += static_cast<int64_t>(line.size()) + 2;
        int64_t now = progressSeconds();
        if (now - mark > kProgressEverySeconds) {
            log(progressText(bytes, job.size));
            mark = now;
        }
        const String* toWrite = &line;
        if (inHeader) {
            if (line.isEmpty()) {
                inHeader = false;
            } else if (preview) {
                int colon = line.find(':');
                if (colon >= 0 && isSubjectLine(line, colon)) {
                    replaced = String(WorkerText::TruncatedSubjectPrefix) + line.mid(colon + 1);
                    toWrite = &replaced;
                }
            }
        }
        if (!out->writeLine(toWrite->view())) {
            failed = true;
            writeFailed = true;
            break;
        }
    }
    if (!failed && (access_->readFailed() || stopRequested()))
        failed = true;
    bool wholeMove = job.move && !preview;
    bool syncAtDisconnect = wholeMove && access_->deletesAtDisconnect();
    if (!failed && (syncAtDisconnect ? writer.closeUnsynced() : writer.close()) != 0) {
        failed = true;
        writeFailed = true;
    }
    if (failed) {
        writer.discard();
        if (stopRequested()) {
            // The access was closed by the stop: its error text would only
            // say that; say why instead.
            log(WorkerText::Interrupted);
        } else if (writeFailed) {
            // The rest of the message is still coming: read it away so that
            // the connection stays usable for the next command.
            drainAccess();
            log(writer.errorText());
        } else {
            log(access_->errorText());
        }
        return false;
    }

    if (syncAtDisconnect)
        movesToSync_.push_back(writer.path());
    window_->postToMainWindow(MainNotify::FolderWritten, lend<uintptr_t>(job.targetFolder), 1);
    if (wholeMove)
        remove(n, job.selectNext != 0);
    else
        log(WorkerText::Ok);
    if (job.markRead) {
        if (!wholeMove && window_->readMark() < n) {
            window_->setReadMark(n);
            access_->setNewCount(newCountAbove(n));
        }
        window_->postToMainWindow(MainNotify::MarkedRead, lend<uintptr_t>(access_->mailbox()), 0);
    }
    return true;
}

bool MailChecker::remove(int32_t n, bool selectNext) {
    log(String(WorkerText::DeletePrefix) + String::fromInt(n));
    if (access_->remove(n) != 0) {
        log(access_->errorText());
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(removedLock_);
        removed_.push_back(n);
    }
    access_->setLastCount(access_->lastCount() - 1);
    access_->setNewCount(access_->newCount() - 1);
    window_->postToWindow(MailboxNotify::Deleted, static_cast<uintptr_t>(n), selectNext ? 1 : 0);
    log(WorkerText::Ok);
    return true;
}

void MailChecker::copyMany(int32_t count, const MessageJob* jobs) {
    for (int32_t i = 0; i < count; ++i) {
        if (stopRequested())
            break;
        copy(jobs[i].messageNumber, jobs[i]);
    }
}

void MailChecker::deleteMany(int32_t count, const MessageJob* jobs) {
    for (int32_t i = 0; i < count; ++i) {
        if (stopRequested())
            break;
        remove(jobs[i].messageNumber, jobs[i].selectNext != 0);
    }
}
