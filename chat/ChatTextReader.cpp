/*
 * Gathers incoming bytes into lines and lines into one text, taking input only while the state is
 * Reading. feed() fills the current line, endLine() moves it into the text, and the first end
 * condition met fixes the final state.
 */
#include "chat/ChatTextReader.h"

#include "chat/ChatWire.h"

ChatTextReader::ChatTextReader(size_t maxTextBytes) : maxTextBytes_(maxTextBytes) {}

size_t ChatTextReader::feed(const char* data, size_t size) {
    size_t i = 0;
    if (size) receivedAny_ = true;
    while (i < size && state_ == State::Reading) {
        char c = data[i++];
        // The flag outlives a call, so a CR LF split between two pieces still ends one line.
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n') continue;
        }
        if (c == '\r' || c == '\n') {
            afterCr_ = c == '\r';
            endLine();
        } else if (line_.size() >= chatwire::kMaxLineLength) {
            state_ = State::LineTooLong;
        } else if (text_.size() + 2 + line_.size() + 1 > maxTextBytes_) {
            // With a cap of 10 the first line may hold 8 bytes: a ninth would make 0 + 2 + 8 + 1 =
            // 11.
            state_ = State::TooLarge;
        } else {
            line_.append(c);
        }
    }
    return i;
}

void ChatTextReader::endLine() {
    if (line_.equals(chatwire::kEndMarker)) {
        state_ = State::Complete;
        return;
    }
    // Empty lines count too: a flood of bare line ends must meet the cap.
    if (text_.size() + 2 + line_.size() > maxTextBytes_) {
        state_ = State::TooLarge;
        return;
    }
    if (lines_) text_.append("\r\n");
    text_.append(line_.view());
    lines_ = true;
    line_.clear();
}

void ChatTextReader::endOfData() {
    if (state_ != State::Reading) return;
    if (!line_.isEmpty()) endLine();
    if (state_ == State::Reading) state_ = State::Cut;
}

String ChatTextReader::text() const {
    if (state_ != State::TooLarge) return text_;
    String t = text_;
    if (lines_) t.append("\r\n");
    t.append(chatwire::kTruncatedLine);
    return t;
}
