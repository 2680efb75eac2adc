#pragma once
// Test helpers: hand-built record files (with named offsets), files on disk,
// and a message box that records what it was asked to show.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageBox.h"

class Bytes {
public:
    Bytes& i32(int32_t value);
    Bytes& byte(uint8_t value) { data_.push_back(static_cast<char>(value)); return *this; }
    Bytes& flag(bool value) { return byte(value ? 1 : 0); }
    Bytes& str(std::string_view text) { i32(static_cast<int32_t>(text.size())); data_.append(text); return *this; }
    Bytes& raw(std::string_view bytes) { data_.append(bytes); return *this; }
    // Remembers where the next section starts.
    void mark(std::string name) { marks.push_back({std::move(name), data_.size()}); }

    const std::string& data() const { return data_; }
    size_t size() const { return data_.size(); }

    struct Mark {
        std::string name;
        size_t offset;
    };
    std::vector<Mark> marks;

private:
    std::string data_;
};

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
unsigned fileMode(const std::string& path);   // permission bits

struct ShownBox {
    std::string text;
    std::string caption;
    uint32_t flags;
};

// Installed for its lifetime.
class RecordingMessageBox : public MessageBoxHandler {
public:
    RecordingMessageBox() { setMessageBoxHandler(this); }
    ~RecordingMessageBox() override { setMessageBoxHandler(nullptr); }
    int show(uint64_t, const String& text, const String& caption, uint32_t flags) override {
        shown.push_back({text.str(), caption.str(), flags});
        return IDOK;
    }
    std::vector<ShownBox> shown;
};

// A Kesto.cfg of any version as that version wrote it, with one provider,
// five mailboxes (POP3, news, three folders) and one signature. Each section
// is marked with the loader's error text for it ("" where it has none).
std::string sampleFile(int version, Bytes* layout = nullptr);
