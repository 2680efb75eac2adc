#pragma once
// The receiving side of one chat connection, fed with the bytes as they
// arrive in any pieces. A line ends at CR LF, at a lone CR or at a lone LF;
// lines are joined with CR LF; the line "--EOF--" (exactly) ends the message
// and is not part of it; what follows it is never looked at.
//
// The message also ends, with what arrived so far, at a line longer than
// chatwire::kMaxLineLength (that line is dropped), at a text that would grow
// past the size cap (the truncation line is appended), or when the peer
// stops sending (endOfData: an unterminated last line is kept).

#include <cstddef>
#include "base/String.h"

class ChatTextReader {
public:
    enum class State { Reading, Complete, LineTooLong, TooLarge, Cut };

    explicit ChatTextReader(size_t maxTextBytes);

    // Takes bytes until the message ends; the number taken.
    size_t feed(const char* data, size_t size);
    // The peer closed, went quiet or failed while the message was unfinished.
    void endOfData();

    State state() const { return state_; }
    bool finished() const { return state_ != State::Reading; }
    // True once any byte arrived (a connection that brought nothing has
    // nothing to deliver).
    bool receivedAny() const { return receivedAny_; }
    // The text to deliver: the lines read, with the truncation line when the
    // cap was reached.
    String text() const;

private:
    void endLine();

    size_t maxTextBytes_;
    State state_ = State::Reading;
    String text_;
    String line_;
    bool lines_ = false;        // text_ holds at least one line
    bool afterCr_ = false;      // the last byte was a CR: an LF now belongs to it
    bool receivedAny_ = false;
};
