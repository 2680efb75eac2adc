/*
 * Messages posted to the window wait in its queue until collect or takeLog pumps them on the
 * test's thread. onThreadMessage then sorts them: log lines and headers are unpacked into their
 * own vectors, other messages are kept as raw notes. The methods of MailboxWindowLink bypass the
 * queue and act at once on the fields. A second loop, `main`, plays the main window, so its notes
 * stay apart. Call collect before looking at any of the vectors, or they lack what is still
 * queued.
 */
#pragma once
// A stand-in for the mailbox window: it records what the session worker
// posts to it (log lines, headers, notifications) and to the main window,
// and keeps the window state the worker reads and writes.

#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include "base/MessageLoop.h"
#include "engine/ListedHeaders.h"
#include "engine/MailCommands.h"
#include "engine/MailboxWindowLink.h"
#include "mail/Message.h"

// The parameters are kept as plain integers. A note does not own what they may point to.
struct PostedNote {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class RecordingLoop : public MessageLoop {
public:
    std::vector<PostedNote> notes;
    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        notes.push_back({message, wParam, lParam});
        return 0;
    }
    size_t countOf(uint32_t message) const {
        size_t n = 0;
        for (const PostedNote& note : notes) n += note.message == message;
        return n;
    }
};

class RecordingWindow : public MessageLoop, public MailboxWindowLink {
public:
    // Handles what is still queued while the members exist, so that objects carried by log lines
    // and headers are taken over and freed. In a derived window the derived override no longer
    // runs at this point.
    ~RecordingWindow() override { pumpPending(); }

    std::vector<std::string> log;
    std::vector<std::unique_ptr<Message>> headers;
    std::vector<int32_t> headerNumbers;
    std::vector<PostedNote> notes;   // everything but log lines and headers
    RecordingLoop main;

    std::string preview;
    // Atomic, like the other state below, because the worker's thread and the test can both touch
    // it.
    std::atomic<int32_t> previewSets{0};
    std::atomic<int32_t> listClears{0};
    std::atomic<int32_t> mark{0};
    std::atomic<int32_t> checkCount{-1};
    std::atomic<bool> error{false};
    std::atomic<bool> hidden{true};
    std::atomic<int32_t> shows{0};

    // Takes in whatever was posted so far.
    void collect() {
        pumpPending();
        main.pumpPending();
    }
    // The log lines since the last call.
    std::vector<std::string> takeLog() {
        collect();
        std::vector<std::string> lines;
        // The swap leaves `log` empty, so each line is returned once.
        lines.swap(log);
        return lines;
    }
    // Counts what has been collected so far and does not pump the queue itself.
    size_t countOf(uint32_t message) const {
        size_t n = 0;
        for (const PostedNote& note : notes) n += note.message == message;
        return n;
    }

    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == MailboxNotify::LogLine) {
            auto text = takeNotifyObject<MailboxNotify::LogLine>(wParam);
            log.push_back(text->str());
        } else if (message == MailboxNotify::Headers) {
            auto listedHeaders = takeNotifyObject<MailboxNotify::Headers>(wParam);
            for (ListedHeader& listed : listedHeaders->entries) {
                // A header's line goes into the same log as the plain lines, which keeps the order
                // in which they arrived.
                log.push_back(listed.logLine.str());
                headers.push_back(std::move(listed.header));
                headerNumbers.push_back(listed.number);
            }
        } else {
            notes.push_back({message, wParam, lParam});
        }
        return 0;
    }

    MessageLoop* windowLoop() override { return this; }
    MessageLoop* mainLoop() override { return &main; }
    void clearMessageList() override { ++listClears; }
    void setPreviewText(const String& text) override {
        preview = text.str();
        ++previewSets;
    }
    int32_t readMark() override { return mark; }
    void setReadMark(int32_t number) override { mark = number; }
    int32_t lastCheckCount() override { return checkCount; }
    void setLastCheckCount(int32_t count) override { checkCount = count; }
    bool errorSeen() override { return error; }
    void setErrorSeen(bool seen) override { error = seen; }
    bool isHidden() override { return hidden; }
    void showNormal() override {
        hidden = false;
        ++shows;
    }
    // One address has a known contact; any other comes back unchanged.
    String contactDisplayName(const String& address) override {
        return address.equals("anna@example.com") ? String("Anna") : address;
    }
};
