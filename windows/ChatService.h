#pragma once
// The chat as the Application drives it: the listener thread and the chat
// window thread, started together, stopped together, restarted after the
// chat settings change.

#include <memory>

class AppServices;

class ChatService {
public:
    virtual ~ChatService() = default;

    // Starts the chat window thread, then the listener on the configured
    // receive port. False when the listener could not be started (the window
    // thread runs all the same).
    virtual bool start() = 0;
    // Stops the chat window thread and the listener, each waited for up to
    // timeLimitMs and then ended by force.
    virtual void stop(int timeLimitMs) = 0;
    virtual bool isRunning() const = 0;

    // Command 1518: shows the chat window when its thread runs.
    virtual void showWindow() = 0;
    // After the address book was saved: the chat window reloads its contacts.
    virtual void reloadContacts() = 0;
    // After the chat settings dialog ended with OK and the configuration was
    // saved: stop both, take the new ports, start again when enabled (the
    // failure box is shown here).
    virtual void restart() = 0;
    // The main window's "Attivo": off stops only the listener (the window
    // and its history stay); on starts it again when the chat is enabled
    // and its window runs. False when reception could not be started.
    virtual bool setReceiving(bool on) { (void)on; return false; }
};

// The program's chat service over the application's configuration.
std::unique_ptr<ChatService> createChatService(AppServices& app);
