#pragma once
// The one object that lives for the whole process: it owns the
// configuration, the address book, the fonts, the main window with its tray
// icon, the chat service and the registry of open windows, runs the main
// thread's loop, and handles the commands the menus send to the program
// (configuration, chat, chat settings, options).

#include <QFont>
#include <memory>
#include <vector>
#include "app/ConfigurationSaver.h"
#include "base/Subject.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "engine/AcceptedCertificates.h"
#include "ui/FontChoice.h"
#include "ui/GuiLoop.h"
#include "windows/AppServices.h"
#include "windows/ChatService.h"

class MainWindow;
struct InstanceRequest;

class Application : public GuiLoop, public AppServices, public FontHost {
public:
    static constexpr const char* kName = "Ostravelia Kesto";
    // Exit status when Kesto.cfg could not be read.
    static constexpr int kBadConfiguration = 1;
    // How long the end of the program waits for open mailbox windows.
    static constexpr int kMailboxWindowsLimitMs = 1000;
    // How long it waits for open message windows (a loader is given a second).
    static constexpr int kMessageWindowsLimitMs = 1500;

    Application(const String& programDirectory, const String& dataDirectory);
    ~Application() override;

    // Start-up up to the running main loop (without running it): false when
    // the configuration is damaged (the box was shown).
    bool startUp();
    // The main loop, then the shutdown; the process's exit status.
    int runAndShutDown();
    // Both: the whole life of the program.
    int run();
    void shutDown();

    MainWindow* mainWindow() const { return mainWindow_.get(); }

    // AppServices.
    Configuration& configuration() override { return configuration_; }
    AddressBook* addressBook() override { return addressBook_.get(); }
    const String& programDirectory() const override { return programDirectory_; }
    const String& dataDirectory() const override { return dataDirectory_; }
    const String& foldersDirectory() const override { return foldersDirectory_; }
    Subject& windowRegistry() override { return windowRegistry_; }
    const QFont* uiFont() const override { return &uiFont_; }
    const QFont* fixedFont() const override { return &fixedFont_; }
    MessageLoop* mainLoop() override { return this; }
    WindowHandle mainWindowHandle() const override;
    bool saveConfiguration() override;
    bool saveAddressBook() override;
    ChatService* chat() override { return chat_.get(); }
    AcceptedCertificates* acceptedCertificates() override { return &acceptedCertificates_; }

    // FontHost.
    void setFonts(const QFont& uiFont, const QFont& fixedFont) override;
    void fontsChanged() override { windowRegistry_.notify(2, nullptr); }

    // Thread messages: WM_COMMAND 1501, 1518, 40549, 40550.
    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void openConfiguration();
    // A request of a second start or of the command line: show the main
    // window, a new message from a mailto: link, a message file to read.
    void carryOut(const InstanceRequest& request);

    ConfigurationSaver& saver() { return saver_; }

private:
    void createFonts();
    void applyStoredPlacement();
    void showTrayIcon();

    String programDirectory_;
    String dataDirectory_;
    String foldersDirectory_;
    Configuration configuration_;
    std::unique_ptr<AddressBook> addressBook_;
    AcceptedCertificates acceptedCertificates_;
    Subject windowRegistry_;
    QFont uiFont_, fixedFont_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<ChatService> chat_;
    // While the configuration window is open (it may delete the provider a
    // new message window would take), hand-overs wait and are carried out
    // once it has closed.
    Window* configurationWindow_ = nullptr;
    std::vector<InstanceRequest> waitingRequests_;
    ConfigurationSaver saver_;
    bool shutDown_ = false;
};
