// The worker's connection commands: connect, disconnect, check, ping, the
// relays' neighbours close-when-done and set new count.
#include <chrono>
#include <thread>
#include "engine/MailChecker.h"
#include "engine/MailboxAccess.h"
#include "engine/MailboxWindowLink.h"
#include "mail/FolderDirectory.h"
#include "mail/Message.h"

void MailChecker::connect() {
    if (access_->isConnected())
        return;
    movesToSync_.clear();   // a session that ended without QUIT deleted nothing
    log("Connessione...");
    if (access_->connect() != 0) {
        log(access_->errorText());
        return;
    }
    log("Autenticazione...");
    if (access_->login() != 0) {
        log(access_->errorText());
        log("Disconnessione...");
        access_->disconnect();
        log("Disconnesso.");
        return;
    }
    log("Connesso.");
}

void MailChecker::disconnect() {
    // After a failed send the connection, and with it the window, stays so
    // that the user can read the log.
    if (!access_->isConnected() || window_->errorSeen())
        return;
    log("Disconnessione...");
    int32_t error = makeMovesDurable();
    if (error != 0) {
        // The moved copies may not survive a crash: end without QUIT, so
        // that the server keeps the messages.
        log(folderErrorText(error));
        access_->abort();
    } else {
        access_->disconnect();
    }
    log("Disconnesso.");
}

void MailChecker::check() {
    window_->clearMessageList();
    window_->setPreviewText("");
    log("Controlla giacenza... ");
    bool completed = false;
    int32_t count = 0;
    if (access_->status() != 0) {
        log(access_->errorText());
    } else if (stopRequested()) {
        access_->abort();
        log("*** Operazione interrotta");
    } else {
        count = access_->messageCount();
        log("Messaggi: " + String::fromInt(count));
        if (count >= 0) {
            completed = true;
            int32_t fresh = access_->lastCount() == -1
                                ? access_->newCount()
                                : count + access_->newCount() - access_->lastCount();
            if (fresh < 0)
                fresh = 0;
            access_->setLastCount(count);
            access_->setNewCount(fresh);
            log("Nuovi: " + String::fromInt(fresh));
            if (fresh > 0) {
                log("Recupero intestazioni...");
                if (access_->selectLatest(fresh) == 0) {
                    Message message;
                    bool done = false;
                    bool failed = false;
                    for (int32_t i = 1; !done; ++i) {
                        if (headerPauseMs_ > 0) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(headerPauseMs_));
                        } else {
                            MessageLoop* loop = window_->windowLoop();
                            if (loop && loop->pendingCount() > kWindowBacklog)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        }
                        if (stopRequested()) {
                            access_->abort();
                            log("*** Operazione interrotta");
                            completed = false;
                            break;
                        }
                        int32_t number = 0;
                        if (access_->nextHeader(i, message, number, done) != 0) {
                            log(access_->errorText());
                            failed = true;
                            break;
                        }
                        if (done)
                            break;
                        log("Intestazione msg " + String::fromInt(i));
                        auto row = std::make_unique<Message>();
                        row->copyFrom(message);
                        row->splitLists();
                        postOwned<uintptr_t>(std::move(row), [&](uintptr_t header) {
                            return window_->postToWindow(MailboxNotify::Header, header, number);
                        });
                    }
                    if (!failed)
                        access_->endHeaders();
                }
            }
        }
    }
    log("Fine controllo.");
    if (completed)
        window_->setLastCheckCount(count);
}

void MailChecker::ping() {
    if (access_->ping())
        log("Ping");
    else
        log(access_->errorText());
}

void MailChecker::closeWhenDone() {
    if (window_->errorSeen()) {
        if (window_->isHidden())
            window_->showNormal();
    } else {
        window_->postToWindow(MailboxNotify::Close, 0, 0);
    }
}

void MailChecker::setNewCount(int32_t count) {
    access_->setNewCount(count);
    window_->setReadMark(access_->lastCount() - count);
}
