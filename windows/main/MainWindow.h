#pragma once
// The program's home (dialog 515): the list of enabled mailboxes, newsgroups
// and folders with their counts and state, the commands of menu 508, the
// toolbar and the tray icon's menu, and the automatic checks (timer, access
// objects, one agent per mailbox). Closing or minimising hides it while a
// notification area exists; the program keeps running there.
//
// Lives on the GUI thread. Agents call the AgentHost face from their threads.

#include <QMenu>
#include <QToolBar>
#include <atomic>
#include <mutex>
#include <memory>
#include <vector>
#include "base/ThreadGroup.h"
#include "ui/AnimatedIcon.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"
#include "ui/TaskBarIcon.h"
#include "ui/Toolbar.h"
#include "windows/MailboxWindowOpener.h"
#include "windows/main/AgentChecker.h"
#include "windows/main/CheckSchedule.h"
#include "windows/main/MainList.h"

class AppServices;
class FontHost;
class MailboxAccess;
class Provider;

class MainWindow : public Dialog, public AgentHost {
public:
    static constexpr uintptr_t kCheckTimer = 1;
    static constexpr int kQuestionSeconds = 10;

    MainWindow(AppServices& app, FontHost* fonts);
    ~MainWindow() override;

    // Builds the window (hidden), the toolbar, the list and the tray icon.
    int32_t create();
    // Start-up: computes the period and starts automatic checking.
    void startChecking();
    // Show/hide (tray and command 40503).
    void toggleVisible();
    void showInFront();
    bool isHiddenByProgram() const { return hidden_; }
    void markHidden() { hidden_ = true; }

    // Rebuilds the list and the agents from the configuration (agents stopped first).
    void rebuildList();
    // Asks the agents to stop and waits up to 2 s, asking whether to stop
    // at once when one still runs; true when none runs any more.
    bool stopConnections();
    void stopTimer();
    void restartTimerIfActive(bool wasActive);
    bool isActive() const { return active_; }
    // Exit: askUser false for the desktop session's end, which must not
    // wait on the user (no question from the message windows or the outbox).
    void exitProgram(bool askUser);

    TaskBarIcon& tray() { return tray_; }
    MainList& list() { return list_; }
    CheckSchedule& schedule() { return schedule_; }
    int32_t runningChecks() const { return runningChecks_.load(); }
    MailboxAccess* access(int32_t number) const;
    MailboxAccess* accessOf(const Mailbox* mailbox) const;
    AgentChecker* agent(int32_t number) const;
    int32_t rowCount() const { return static_cast<int32_t>(accesses_.size()); }

    // Tests: the question's countdown tick (ms) and the window it asks in.
    void setQuestionTickMs(int ms) { questionTickMs_ = ms; }
    // Tests: how long stopAll waits before its question (ms).
    void setStopWaitMs(int ms) { stopWaitMs_ = ms; }

    // The operations of the checks.
    void checkMailbox(MailboxAccess& access, bool announceFolders);
    void updateAll();
    void sendOutbox(bool ask);
    void download(int32_t number, bool visible);
    bool openMailboxWindow(MailboxAccess& access, MailboxOpenKind kind, bool visible, Provider* mailProvider,
                           Provider* newsProvider);
    void setActive(bool on);
    void stopAll();

    // AgentHost.
    Configuration& configuration() override;
    void setStateText(int32_t row, const String& text) override;
    bool postToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool isForeground() override;
    void startBlinking() override;
    void stopBlinking() override;
    bool askToOpen(const String& mailboxName) override;
    void cancelQuestions() override;
    void notifyDesktop(const String& mailboxName, int32_t newCount) override;
    bool saveConfiguration() override;
    uint64_t boxOwner() override { return handle(); }

    // Window.
    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    void onTimer(uintptr_t timerId) override;
    void onClose() override;
    void onOk() override;
    void onCancel() override;
    void onSize(uintptr_t wParam, intptr_t lParam, int height) override;
    void onActivate(bool active, bool byClick, bool minimised) override;
    void onEndSession(bool ending) override;
    void onRightButtonUp(uintptr_t keys, intptr_t point) override;

private:
    // MainWindowCommands.cpp
    void runCommand(int id);
    void newMessage(bool news);
    void openSelected();
    void readCommand(int mode);
    void emptyTrash();
    void updateSelected();
    void showChat();
    void openSignatures();
    void openHelp();
    void onTray(intptr_t mouseMessage);
    void showPopup(int submenu);
    // MainWindowChecks.cpp
    void onTimerTick();
    void onRunningChecks(intptr_t delta);
    void onFolderWritten(Mailbox* folder, int32_t n);
    void setSendingState(Mailbox* mailbox);
    void setDownloadingState(Mailbox* mailbox);
    void redrawMailbox(const Mailbox* mailbox);
    void stopAgents(int limitMs);
    void showIdleIcon();
    void writeStatus();
    // MainWindow.cpp
    void buildToolbar();
    void placeControls();
    bool noNotificationArea() const { return !trayAvailable_; }

    AppServices& app_;
    FontHost* fonts_;
    MainList list_;
    AnimatedIcon busyIcon_;
    Toolbar toolbar_;
    Menu popups_;
    TaskBarIcon tray_;
    CheckSchedule schedule_;
    std::vector<std::unique_ptr<MailboxAccess>> accesses_;
    std::vector<std::unique_ptr<AgentChecker>> agents_;
    ThreadGroup agentGroup_;
    std::atomic<int32_t> runningChecks_{0};
    std::atomic<bool> hidden_{true};
    bool active_ = true;
    bool trayAvailable_ = false;
    bool exiting_ = false;
    bool askingToExit_ = false;   // Exit's questions are up: a second Exit waits for them
    int questionTickMs_ = 1000;
    std::mutex questionsMutex_;
    std::vector<Dialog*> questions_;   // being asked on agents' threads
    int stopWaitMs_ = 2000;
};
