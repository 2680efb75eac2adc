#pragma once
// One background check of one mailbox ("AgentChecker"): connect, log in,
// count, work out how many messages are new, announce them (tray blinking,
// tones, the run file, the question that offers to open the mailbox, a
// desktop notice) or hand the mailbox to the automatic download, then save
// the configuration. A mailbox whose connection is in use (its window is
// open, or a message window still reads from it) is not checked, only
// rescheduled.

#include <atomic>
#include <cstdint>
#include "base/String.h"
#include "base/Thread.h"

class Configuration;
class MailboxAccess;

// What an agent needs of the main window; called from the agent's thread.
class AgentHost {
public:
    virtual ~AgentHost() = default;
    virtual Configuration& configuration() = 0;
    virtual void setStateText(int32_t row, const String& text) = 0;
    virtual bool postToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual bool isForeground() = 0;
    virtual void startBlinking() = 0;
    virtual void stopBlinking() = 0;
    // The question's answer: true for OK (the caller then opens the mailbox).
    virtual bool askToOpen(const String& mailboxName) = 0;
    // Ends the questions being asked (as "Annulla"): a stop must not wait
    // for the user.
    virtual void cancelQuestions() = 0;
    // A desktop notice with the mailbox and how many messages are new.
    virtual void notifyDesktop(const String& mailboxName, int32_t newCount) = 0;
    virtual bool saveConfiguration() = 0;
    // Owner of the agent's error box.
    virtual uint64_t boxOwner() = 0;
};

// New count after a check that found `count` messages: a first count
// (last -1) keeps at most the stored new count; afterwards the messages that
// came since the last count are added. Never below 0.
int32_t newCountAfterCheck(int32_t lastCount, int32_t newCount, int32_t count);

class AgentChecker : public Thread {
public:
    AgentChecker(MailboxAccess& access, AgentHost& host, bool includedInUpdateAll);
    ~AgentChecker() override;

    MailboxAccess& access() { return access_; }
    bool includedInUpdateAll() const { return includedInUpdateAll_; }
    // Starts the check unless one runs; false when it was running already.
    bool startCheck(bool announceFolders);
    // Aborts the access (closing its connection), then asks the thread to stop.
    int32_t requestStop() override;

protected:
    void run() override;
    void onTerminate() override;

private:
    void check();
    void announce(int32_t fresh);
    MailboxAccess& access_;
    AgentHost& host_;
    bool includedInUpdateAll_;
    std::atomic<bool> announceFolders_{false};
};
