/*
 * Gives the chat the program services it asks for without a program around it: configuration,
 * address book and window registry live in memory, all directories are one path, and saving
 * reports success without writing. A test fills the public members first and then hands the object
 * to the chat as its AppServices. The two recorders install themselves as the global message box
 * handler and tone player when built and leave none installed when destroyed, so two of a kind
 * must not overlap.
 */
#pragma once
// A small program around the chat for the window tests: its own
// configuration and address book, a recording message box and tone player.

#include <mutex>
#include <string>
#include <vector>
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "ui/Alerts.h"
#include "windows/AppServices.h"

class ChatTestApp : public AppServices {
public:
    ChatTestApp() {
        config.chat.enabled = true;
        config.chatBeeps = 1;
    }
    Configuration& configuration() override { return config; }
    AddressBook* addressBook() override { return &book; }
    const String& programDirectory() const override { return directory; }
    const String& dataDirectory() const override { return directory; }
    const String& foldersDirectory() const override { return directory; }
    Subject& windowRegistry() override { return registry; }
    const QFont* uiFont() const override { return nullptr; }
    const QFont* fixedFont() const override { return nullptr; }
    MessageLoop* mainLoop() override { return nullptr; }
    WindowHandle mainWindowHandle() const override { return 0; }
    bool saveConfiguration() override { return true; }
    bool saveAddressBook() override { return true; }
    ChatService* chat() override { return nullptr; }

    Configuration config;
    AddressBook book;
    String directory = "/tmp/";
    Subject registry;
};

class RecordingBoxes : public MessageBoxHandler {
public:
    RecordingBoxes() { setMessageBoxHandler(this); }
    ~RecordingBoxes() override { setMessageBoxHandler(nullptr); }
    // Answers OK at once, so the thread that raised the box goes on without a user. The lock is
    // there because that thread need not be the one reading the lists.
    int show(uint64_t, const String& text, const String&, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(mutex_);
        texts_.push_back(text.str());
        flags_.push_back(flags);
        return IDOK;
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> hold(mutex_);
        return texts_;
    }
    // A copy, like texts(): the entry at an index belongs to the text at the same index.
    std::vector<uint32_t> flags() {
        std::lock_guard<std::mutex> hold(mutex_);
        return flags_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<uint32_t> flags_;
};

class CountingTones : public TonePlayer {
public:
    CountingTones() { setTonePlayer(this); }
    ~CountingTones() override { setTonePlayer(nullptr); }
    void playTone(int, int) override { ++tones; }
    // Atomic because a tone may be played on another thread than the one that reads the count.
    std::atomic<int> tones{0};
};
