/*
 * Runs one mailbox check on its own thread: startCheck launches run, which brackets check with the
 * Started and Ended messages to the main window. check takes the access through connect, login and
 * status, turns the totals into a count of new messages and passes a positive count to announce.
 * The access is shared with the mailbox windows, so a connected or lent one is left alone.
 * Stopping works by breaking off whatever the run is blocked in, and the access and host must
 * outlive the thread.
 */
#include "windows/main/AgentChecker.h"

#include "base/Lock.h"
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "engine/MailboxAccess.h"
#include "ui/Alerts.h"
#include "ui/FileRunner.h"
#include "ui/GuiThread.h"
#include "windows/main/MainWindowMessages.h"

int32_t newCountAfterCheck(int32_t lastCount, int32_t newCount, int32_t count) {
    // With 10 messages last time, 2 of them new, and 13 now, the result is 2 + 13 - 10 = 5. If
    // only 7 remain it is -1, which becomes 0.
    int32_t fresh = lastCount == -1 ? (newCount < count ? newCount : count) : newCount + count - lastCount;
    return fresh < 0 ? 0 : fresh;
}

AgentChecker::AgentChecker(MailboxAccess& access, AgentHost& host, bool includedInUpdateAll)
    : access_(access), host_(host), includedInUpdateAll_(includedInUpdateAll) {
    setName("AgentChecker");
}

AgentChecker::~AgentChecker() {
    // The run uses the access and the host: it must be over before they go.
    // Its question needs the GUI thread's timers: wait serving it.
    requestStop();
    gui::waitUntil([this] { return !threadAlive(); }, -1);
    join();
}

bool AgentChecker::startCheck(bool announceFolders) {
    // Both tests are needed: after a stop request the thread can still be finishing although it no
    // longer counts as running.
    if (isRunning() || threadAlive()) return false;
    announceFolders_ = announceFolders;
    return start() == 0;
}

int32_t AgentChecker::requestStop() {
    if (isRunning()) {
        // The run may be waiting on the server or on the user, so both waits are broken off before
        // the thread is asked to stop.
        access_.abort();
        host_.cancelQuestions();
    }
    return Thread::requestStop();
}

void AgentChecker::onTerminate() {
    access_.abort();
    host_.cancelQuestions();
}

void AgentChecker::run() {
    host_.postToMain(MainMessage::RunningChecks, static_cast<uintptr_t>(RunningChecks::Started), 0);
    check();
    host_.postToMain(MainMessage::RunningChecks, static_cast<uintptr_t>(RunningChecks::Ended), 0);
}

void AgentChecker::check() {
    const int32_t row = access_.rowNumber;
    // Lent: a message window's loader still reads from it (its mailbox
    // window has gone meanwhile), and a connect would change it under it.
    if (!access_.isConnected() && !access_.lending()->isLent()) {
        bool counted = false;
        int32_t count = 0;
        host_.setStateText(row, "Connessione...");
        if (access_.connect() != 0) {
            host_.setStateText(row, access_.errorText());
        } else {
            host_.setStateText(row, "Autenticazione...");
            if (access_.login() != 0) {
                host_.setStateText(row, access_.errorText());
            } else {
                host_.setStateText(row, "Controllo giacenza...");
                if (access_.status() != 0) {
                    host_.setStateText(row, access_.errorText());
                } else {
                    count = access_.messageCount();
                    counted = true;
                    host_.setStateText(row, String());
                }
            }
        }
        // Reached after a failed login or status too. A connection left open would make the next
        // check skip this mailbox.
        if (access_.isConnected()) access_.disconnect();
        // A stop during the count leaves the stored counts as they were.
        if (counted && !isStopRequested()) {
            // Work this out before setLastCount overwrites the previous total it needs.
            const int32_t fresh = newCountAfterCheck(access_.lastCount(), access_.newCount(), count);
            access_.setLastCount(count);
            access_.setNewCount(fresh);
            host_.postToMain(MainMessage::RedrawRow, reinterpret_cast<uintptr_t>(access_.mailbox()), 0);
            if (fresh > 0) announce(fresh);
        }
    }
    // Also done after a failed or skipped check, so the next attempt comes a full interval later.
    access_.countdown = access_.mailbox() ? access_.mailbox()->checkInterval : 0;
    announceFolders_ = false;
    if (!host_.saveConfiguration())
        showMessageBox(host_.boxOwner(), "Errore durante il salvataggio della configurazione.", "", MB_ICONERROR);
}

namespace {
// A text of the configuration as it stands: the options dialog writes them
// on its own thread under the lock.
String lockedCopy(Configuration& config, const String& text) {
    // The returned copy is built before the holder is destroyed, hence still under the lock.
    LockHolder hold(config.lock);
    return text;
}
}  // namespace

void AgentChecker::announce(int32_t fresh) {
    Mailbox* m = access_.mailbox();
    if (!m) return;
    Configuration& config = host_.configuration();
    const int32_t row = access_.rowNumber;
    // A folder without announceFolders_ matches neither branch and stays silent.
    if (m->isPop() || (m->isFolder() && announceFolders_)) {
        if (!host_.isForeground()) host_.startBlinking();
        // The automatic download takes the place of tones, run file, notice and question.
        if (m->downloadToFolder) {
            host_.postToMain(MainMessage::DownloadRow, static_cast<uintptr_t>(row), 0);
            return;
        }
        playAlertTones(AlertMail, config.mailBeeps);
        // If 3 were already notified, another check finding 3 plays the tones but does not ask
        // again; 4 does.
        if (access_.notifiedCount() < fresh) {
            if (config.runOnMail) runFile(lockedCopy(config, config.mailRunFile), "open");
            access_.raiseNotified(fresh);
            host_.notifyDesktop(m->name, fresh);
            if (!isStopRequested() && host_.askToOpen(m->name)) {
                host_.stopBlinking();
                host_.postToMain(MainMessage::OpenRow, static_cast<uintptr_t>(row), 0);
            }
        }
    } else if (m->isNntp()) {
        if (m->downloadToFolder) {
            host_.postToMain(MainMessage::DownloadRow, static_cast<uintptr_t>(row), 0);
            return;
        }
        if (access_.notifiedCount() < fresh) {
            playAlertTones(AlertNews, config.newsBeeps);
            if (config.runOnNews) runFile(lockedCopy(config, config.newsRunFile), "open");
            access_.raiseNotified(fresh);
            host_.notifyDesktop(m->name, fresh);
        }
    }
}
