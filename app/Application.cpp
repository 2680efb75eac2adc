/*
 * Builds the program's parts in a fixed order, runs the main loop and takes the parts down in an
 * order that lets open sessions finish. startUp() loads the configuration first, since the fonts,
 * the window placement and the chat service depend on it, and run() goes through shutDown()
 * whether or not the start succeeded. In between, onThreadMessage() turns menu commands into
 * dialogs followed by a save, and carryOut() serves requests to show or open something. While the
 * configuration window is open carryOut() only queues, and openConfiguration() empties that queue
 * afterwards.
 */
#include "app/Application.h"

#include "ui/DialogUnits.h"
#include "windows/MailboxWindowOpener.h"

#include <cstdio>
#include <cstdlib>
#include "app/FirstRun.h"
#include "app/InstanceChannel.h"
#include "app/MailtoLink.h"
#include "windows/MessageWindowOpener.h"
#include "base/MessageBox.h"
#include "ui/GuiThread.h"
#include "ui/Notifications.h"
#include "ui/TaskBarIcon.h"
#include "windows/Entries.h"
#include "windows/main/MainWindow.h"
#include "windows/main/MainWindowMessages.h"

// File names are appended directly to both directories, so a non-empty one must end with a slash.
Application::Application(const String& programDirectory, const String& dataDirectory)
    : programDirectory_(programDirectory),
      dataDirectory_(dataDirectory),
      foldersDirectory_(dataDirectory + "Kesto.Folders/") {}

Application::~Application() { shutDown(); }

WindowHandle Application::mainWindowHandle() const { return mainWindow_ ? mainWindow_->handle() : 0; }

bool Application::startUp() {
    // applyStoredPlacement() tests this version, so it starts at 0, which counts as no stored
    // placement unless loading sets it.
    configuration_.loadedVersion = 0;
    if (!loadConfigurationAtStart(configuration_, dataDirectory_, programDirectory_)) {
        showMessageBox(0, "Il file di configurazione non e' valido. Eliminarlo ed eseguire nuovamente il programma.",
                       "Errore", MB_ICONERROR);
        return false;
    }
    // The certificates the user accepted, before any connection is made.
    acceptedCertificates_.load(dataDirectory_ + AcceptedCertificates::kFileName);
    // Only a pointer to the member is handed over; shutDown() withdraws it before the member is
    // destroyed.
    setCertificateTrust(&acceptedCertificates_);
    createFonts();
    mainWindow_ = std::make_unique<MainWindow>(*this, this);
    // run() treats this failure like a bad configuration: shutDown(), then kBadConfiguration.
    if (mainWindow_->create() != 0) return false;
    applyStoredPlacement();
    showTrayIcon();
    addressBook_ = std::make_unique<AddressBook>();
    addressBook_->load(dataDirectory_ + "Kesto.dir");
    mainWindow_->startChecking();
    chat_ = createChatService(*this);
    if (chat_ && configuration_.chat.enabled) chat_->start();
    // Posted rather than carried out here, because the main loop starts only after startUp() has
    // returned.
    if (configuration_.updateAllAtStart)
        mainWindow_->post(WM_COMMAND, makeCommandParam(MainCommand::UpdateAll, 0), 0);
    // Without a notification area nothing else could bring the window up.
    if (!TaskBarIcon::isAvailable()) mainWindow_->showInFront();
    return true;
}

int Application::runAndShutDown() {
    exec();
    shutDown();
    return 0;
}

int Application::run() {
    if (!startUp()) {
        // A start can fail with the trust pointer set and the window object built, so the cleanup
        // runs here too.
        shutDown();
        return kBadConfiguration;
    }
    return runAndShutDown();
}

void Application::shutDown() {
    // The flag is set before the work begins, so the destructor's call after run(), or a call from
    // within the steps below, returns at once.
    if (shutDown_) return;
    shutDown_ = true;
    // Open message windows end first: a loader reading from a mailbox gives
    // its access back, so that the mailbox window's worker can still end
    // its session with the QUIT that commits what it moved. The mailbox
    // windows then end as their close would.
    closeMessageWindows(kMessageWindowsLimitMs);
    closeMailboxWindows(kMailboxWindowsLimitMs);
    if (chat_) chat_->stop(500);
    setCertificateTrust(nullptr);
    chat_.reset();
    addressBook_.reset();
    // The window is null when the configuration could not be loaded. The tray is reached through
    // the window, so its icon goes first.
    if (mainWindow_) {
        mainWindow_->tray().remove();
        mainWindow_->destroy();
        mainWindow_.reset();
    }
}

void Application::createFonts() {
    if (configuration_.customFont) {
        uiFont_ = fontFromLogFont(configuration_.font);
        fixedFont_ = fontFromLogFont(fixedPitchVariant(configuration_.font));
        // Dialogs are measured in the user's font, as after choosing it.
        setDialogBaseFont(uiFont_);
    } else {
        uiFont_ = standardUiFont();
        fixedFont_ = standardFixedFont();
    }
}

void Application::setFonts(const QFont& uiFont, const QFont& fixedFont) {
    // Assigned in place: uiFont() and fixedFont() hand out the addresses of these members, so
    // pointers already given out stay valid and see the new fonts.
    uiFont_ = uiFont;
    fixedFont_ = fixedFont;
}

// Files from version 11 on hold the main window's placement.
void Application::applyStoredPlacement() {
    // Version 10 and the initial 0 stop here; 11 goes on.
    if (configuration_.loadedVersion <= 10) return;
    WindowPlacement placement = configuration_.windowPlacement;
    // The stored show state is replaced in a local copy, so the size and position are restored
    // without the window appearing at start, and configuration_ keeps its own value.
    placement.showCmd = SW_HIDE;
    mainWindow_->setPlacement(placement);
    mainWindow_->hide();
    mainWindow_->markHidden();
}

void Application::showTrayIcon() {
    TaskBarIcon& tray = mainWindow_->tray();
    tray.setTip("Ostravelia Kesto Attivo");
    if (TaskBarIcon::isAvailable()) tray.showFrame(0);
    mainWindow_->post(MainMessage::RedrawRow, 0, 0);   // the status picture with the tray
}

bool Application::saveConfiguration() {
    // The placement is read where the window lives; agents save with the
    // one recorded last.
    if (mainWindow_ && gui::isGuiThread()) {
        // If the placement cannot be read, the saver keeps the one recorded before.
        WindowPlacement placement;
        if (mainWindow_->getPlacement(placement)) saver_.setPlacement(placement);
    }
    return saver_.save(configuration_, dataDirectory_ + "Kesto.cfg");
}

bool Application::saveAddressBook() {
    // The contacts are reloaded only after a successful save. False also covers the time before
    // the address book is created and after shutDown().
    if (!addressBook_ || !addressBook_->save(dataDirectory_ + "Kesto.dir")) return false;
    if (chat_ && chat_->isRunning()) chat_->reloadContacts();
    return true;
}

int32_t Application::onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message != WM_COMMAND || !mainWindow_) return 0;
    switch (commandId(wParam)) {
    case MainCommand::Mailboxes:
        openConfiguration();
        break;
    case MainCommand::Chat:
        if (chat_ && chat_->isRunning()) chat_->showWindow();
        break;
    case MainCommand::ChatSettings:
        // The chat restarts even when the save fails, but a dialog that returns false causes
        // neither a save nor a restart.
        if (runChatSettingsDialog(*this, mainWindow_.get())) {
            if (!saveConfiguration())
                showMessageBox(mainWindowHandle(), "Errore durante il salvataggio della configurazione.", "",
                               MB_ICONERROR);
            if (chat_) chat_->restart();
        }
        break;
    case MainCommand::Options:
        if (runOptionsDialog(*this, mainWindow_.get()) && !saveConfiguration())
            showMessageBox(mainWindowHandle(), "Errore durante il salvataggio della configurazione.", "",
                           MB_ICONERROR);
        break;
    default:
        break;
    }
    return 0;
}

void Application::carryOut(const InstanceRequest& request) {
    if (!mainWindow_) return;
    // Tested before the request is logged below, so a request that has to wait is logged once,
    // when it is finally carried out.
    if (configurationWindow_) {
        configurationWindow_->bringToFront();
        waitingRequests_.push_back(request);
        return;
    }
    // For scripts and tests: what was asked, beside the status picture.
    if (const char* status = std::getenv("KESTO_STATUS_FILE"); status && status[0]) {
        if (FILE* f = std::fopen((std::string(status) + ".requests").c_str(), "a")) {
            // Indexed by InstanceRequest::Kind, so the order must stay Show, Mailto, Open.
            static const char* const kinds[] = {"show", "mailto", "open"};
            std::fprintf(f, "%s\t%s\n", kinds[request.kind], request.value.c_str());
            std::fclose(f);
        }
    }
    if (request.kind == InstanceRequest::Show) {
        mainWindow_->showInFront();
        return;
    }
    MessageWindowParams params;
    params.provider = configuration_.defaultMailProvider;
    params.font = configuration_.customFont ? &uiFont_ : nullptr;
    if (request.kind == InstanceRequest::Mailto) {
        MailtoLink link;
        // Text that is not a mailto: link opens no window.
        if (!parseMailtoLink(request.value, link)) return;
        params.to = link.to;
        params.cc = link.cc;
        params.bcc = link.bcc;
        params.subject = link.subject;
        params.body = link.body;
    } else {
        // Reading mode: the file is only ever a path to load.
        params.newMessage = false;
        params.openFile = String(request.value);
    }
    openMessageWindow(*this, params);
}

void Application::openConfiguration() {
    MainWindow& main = *mainWindow_;
    // Read before stopTimer(), so that restartTimerIfActive() below gets the state from before the
    // stop, whichever branch was taken.
    const bool wasRunning = main.schedule().isRunning();
    main.stopTimer();
    if (windowRegistry_.count() > 0) {
        showMessageBox(0, "Per accedere alla configurazione chiudere tutte le altre finestre aperte.", "Errore",
                       MB_ICONERROR);
    } else if (main.stopConnections()) {
        // The address of configurationWindow_ is passed so that carryOut() can see the open window
        // while this call is still running.
        runConfigurationWindow(*this, &main, &configurationWindow_);
        if (!saveConfiguration())
            showMessageBox(mainWindowHandle(), "Errore durante il salvataggio della configurazione.", "",
                           MB_ICONERROR);
        main.rebuildList();
    }
    main.restartTimerIfActive(wasRunning);
    std::vector<InstanceRequest> waiting;
    // Swapped out first: carryOut() may append to waitingRequests_ again, which would invalidate
    // the iterators of a loop running over that vector.
    waiting.swap(waitingRequests_);
    for (const InstanceRequest& r : waiting) carryOut(r);
}
