#include "mail/PartRecording.h"

#include "mail/Message.h"

namespace {

bool startsWithNoCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i) {
        char a = text[i], b = start[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Calls each(line, start, end) for the lines of recorded text; end is past
// the line's CR LF.
template <class Each>
void forEachRecordedLine(std::string_view text, Each each) {
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find("\r\n", start);
        size_t end = lf == std::string_view::npos ? text.size() : lf + 2;
        each(text.substr(start, (lf == std::string_view::npos ? text.size() : lf) - start), start, end);
        start = end;
    }
}

}  // namespace

bool RecordingSource::readLine(String& line) {
    const bool ended = source_.readLine(line);
    if (recorder_ && (ended || !line.isEmpty())) recorder_->take(line.view(), ended);
    return ended;
}

void HeaderRecording::take(std::string_view line, bool ended) {
    if (over_) return;
    if (lines_.size() + line.size() + 2 > limit_) {
        over_ = true;
        lines_.clear();
        return;
    }
    lines_ += line;
    if (ended) lines_ += "\r\n";
}

bool HeaderRecording::partHeader(std::string_view boundary, String& header) const {
    if (over_) return false;
    const std::string_view text = lines_.view();
    size_t start = 0;
    forEachRecordedLine(text, [&](std::string_view line, size_t, size_t end) {
        if (!boundary.empty() && Message::isDelimiter(line, boundary)) start = end;
    });
    header = String(text.substr(start));
    // The section ends with its empty line; one cut short by a delimiter (a
    // sender that left the empty line out) is no whole one.
    return header.view() == "\r\n" || header.view().ends_with("\r\n\r\n");
}

bool HeaderRecording::contentFields(String& header) const {
    if (over_) return false;
    header.clear();
    bool inField = false;
    forEachRecordedLine(lines_.view(), [&](std::string_view line, size_t start, size_t end) {
        if (line.empty()) return;
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        if (!continuation) inField = startsWithNoCase(line, "content-");
        if (inField) header += lines_.view().substr(start, end - start);
    });
    header += "\r\n";
    return true;
}

// Lines are gathered and written in blocks: an attachment has many short ones.
void PartRecorder::put(std::string_view data) {
    pending_.append(data);
    if (pending_.size() >= kBlock) flush();
}

void PartRecorder::flush() {
    if (ok_ && !pending_.empty()) ok_ = sink_.writeAll(pending_);
    pending_.clear();
}

// A line known to be of the body.
void PartRecorder::release(std::string_view line, bool ended) {
    if (shaping_) {
        if (shape_.line(line, ended)) return;
        stopShaping();
    }
    if (lineBreakDue_) put("\r\n");
    put(line);
    lineBreakDue_ = ended;
}

// The lines taken for the encoder's form are written after all, as they
// stood: the encoder gives them back from the decoded bytes.
void PartRecorder::stopShaping() {
    shaping_ = false;
    if (!shape_.anyData()) return;
    flush();
    if (ok_) ok_ = encodeAgain_(sink_, shape_.bytes(), shape_.lineLength());
    lineBreakDue_ = shape_.lastEnded();
    if (shape_.emptyTaken()) {
        put("\r\n");
        lineBreakDue_ = true;
    }
}

void PartRecorder::take(std::string_view line, bool ended) {
    if (have_) release(held_.view(), heldEnded_);
    held_.str().assign(line.data(), line.size());   // the buffer is reused from line to line
    heldEnded_ = ended;
    have_ = true;
}

bool PartRecorder::finish(bool endedByDelimiter) {
    bool lineBreak = false;
    if (have_ && !endedByDelimiter) {
        release(held_.view(), heldEnded_);
        lineBreak = heldEnded_;
    }
    if (shaping_ && !shape_.end(lineBreak)) {
        stopShaping();
        if (lineBreak) put("\r\n");
    } else if (!shaping_ && lineBreak && lineBreakDue_) {
        put("\r\n");
    }
    have_ = false;
    lineBreakDue_ = false;
    flush();
    return ok_;
}

bool PartRecorder::encodesAgain(size_t& lineLength, bool& lastLineBreak) const {
    if (!shaping_) return false;
    lineLength = shape_.lineLength();
    lastLineBreak = shape_.lastLineBreak();
    return true;
}

bool TeeSink::write(const void* data, size_t length, size_t& count) {
    size_t n = 0;
    count = 0;
    if (!a_.write(data, length, n) || n != length) return false;
    if (!b_.write(data, length, n) || n != length) return false;
    count = length;
    return true;
}
