#pragma once
// Recording the lines of a message as they stood in its source while the
// parser reads it, so that a received part can be written again byte for
// byte (the message window keeps them: windows/message/ReceivedMessage.h). The parser reads through a
// RecordingSource, which hands every line it passes on to the recorder of
// the moment: a HeaderRecording for a part's header section, a PartRecorder
// for its body.

#include <cstddef>
#include <functional>
#include <string>
#include "base/LineStream.h"
#include "mail/Base64Shape.h"
#include "base/String.h"

class LineRecorder {
public:
    virtual ~LineRecorder() = default;
    // A line without its CR LF; `ended` when a CR LF followed it.
    virtual void take(std::string_view line, bool ended) = 0;
};

class RecordingSource : public LineStream {
public:
    explicit RecordingSource(LineStream& source) : source_(source) {}
    void recordInto(LineRecorder* recorder) { recorder_ = recorder; }

    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override {
        return source_.read(buffer, maximum, count, peek);
    }
    bool write(const void* data, size_t length, size_t& count) override { return source_.write(data, length, count); }
    bool atEnd() override { return source_.atEnd(); }
    bool readLine(String& line) override;

private:
    LineStream& source_;
    LineRecorder* recorder_ = nullptr;
};

// The lines read while a header section is parsed: for the first part also
// the preamble and the delimiter before it. Past `limit` bytes (a message
// without a delimiter read in search of one) it gives up.
class HeaderRecording : public LineRecorder {
public:
    explicit HeaderRecording(size_t limit = 1 << 20) : limit_(limit) {}
    void take(std::string_view line, bool ended) override;
    // The header section of the part that starts after the last delimiter of
    // `boundary`, its empty line included; false when there is no whole one.
    bool partHeader(std::string_view boundary, String& header) const;
    // The Content- fields (with their continuation lines) of a message's
    // header section, and the empty line: the header of its only part.
    bool contentFields(String& header) const;

private:
    String lines_;
    size_t limit_;
    bool over_ = false;
};

// A part's body as it stood, into `sink`. The last line is held back until
// the end: when it is the delimiter that ended the part, it and the CR LF
// before it belong to the delimiter and are left out.
//
// Given `encodeAgain`, a base64 body is first taken for one the program's
// encoder gives back (mail/Base64Shape.h) and nothing of it is written; when
// it turns out otherwise, `encodeAgain` writes the lines taken so far (the
// first `bytes` of the decoded body in lines of `lineLength`) and the rest
// goes as it stood.
class PartRecorder : public LineRecorder {
public:
    using EncodeAgain = std::function<bool(LineStream& sink, uint64_t bytes, size_t lineLength)>;
    explicit PartRecorder(LineStream& sink, EncodeAgain encodeAgain = {})
        : sink_(sink), encodeAgain_(std::move(encodeAgain)), shaping_(bool(encodeAgain_)) {}
    void take(std::string_view line, bool ended) override;
    // False when a write to the sink failed.
    bool finish(bool endedByDelimiter);
    // After finish: the body was of the encoder's form and none of it was
    // written; `lineLength` and `lastLineBreak` say how to encode it again.
    bool encodesAgain(size_t& lineLength, bool& lastLineBreak) const;

private:
    static constexpr size_t kBlock = 256 * 1024;
    void put(std::string_view data);
    void flush();
    void release(std::string_view line, bool ended);
    void stopShaping();
    LineStream& sink_;
    EncodeAgain encodeAgain_;
    Base64Shape shape_;
    bool shaping_;
    std::string pending_;
    String held_;
    bool have_ = false, heldEnded_ = false, lineBreakDue_ = false, ok_ = true;
};

// Bytes written to it go to both sinks.
class TeeSink : public LineStream {
public:
    TeeSink(LineStream& a, LineStream& b) : a_(a), b_(b) {}
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void* data, size_t length, size_t& count) override;
    bool atEnd() override { return true; }

private:
    LineStream& a_;
    LineStream& b_;
};
