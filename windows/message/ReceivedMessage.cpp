/*
 * Decides which pieces of a received message can be written back byte for byte after the user's
 * edits. keepUnedited compares the draft with what the boxes gave back at loading and, for each
 * match, puts the raw value, body or part file into the Message and the Composition. It changes
 * both in place, so it has to run before the message is written. File stamps tell whether a part's
 * decoded file is still the one loaded.
 */
#include "windows/message/ReceivedMessage.h"

#include <sys/stat.h>
#include "mail/DisplayText.h"
#include "mail/Message.h"
#include "mail/MessageComposer.h"

FileStamp FileStamp::of(const String& path) {
    FileStamp s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.size = st.st_size;
    // Seconds and nanoseconds become one count, so two writes within the same second can still
    // differ: 5 s and 20 ns give 5000000020.
    s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = static_cast<int64_t>(st.st_ino);
    return s;
}

String asTextBoxGivesBack(std::string_view utf8) {
    String out;
    out.reserve(utf8.size() + utf8.size() / 32);
    size_t from = 0;   // start of the run not yet copied
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // 0xE2 and 0xEF are only the lead bytes of the three-byte separators. Other characters
        // starting with them get length 0 below and stay in the running copy.
        if (c != '\r' && c != '\n' && c != 0xE2 && c != 0xEF) continue;
        size_t length = 0;   // of a line break at i
        if (c == '\r') length = i + 1 < utf8.size() && utf8[i + 1] == '\n' ? 2 : 1;
        else if (c == '\n') length = 1;
        // The paragraph separator and the two frame marks start a new
        // paragraph of the text box.
        else if (utf8.compare(i, 3, "\xE2\x80\xA9") == 0 || utf8.compare(i, 3, "\xEF\xB7\x90") == 0 ||
                 utf8.compare(i, 3, "\xEF\xB7\x91") == 0)
            length = 3;
        if (length == 0 || (length == 2 && c == '\r')) {
            if (length == 2) ++i;   // CR LF stays as it is
            continue;
        }
        // Copies the run before the break, then the break as CR LF, and moves past it. For "a\nb"
        // the break is at 1: "a" and CR LF go out, `from` becomes 2, and the "b" is appended after
        // the loop.
        out.append(utf8.substr(from, i - from));
        out += "\r\n";
        i += length - 1;
        from = i + 1;
    }
    out.append(utf8.substr(from));
    return out;
}

namespace {

// Compares the rows of one kind in order, so reordering, adding or removing a row counts as an
// edit just as retyping does.
bool sameRows(const MessageDraft& draft, const std::vector<RecipientRow>& shown, int kind) {
    std::vector<String> before;
    for (const RecipientRow& row : shown)
        if (row.kind == kind) before.push_back(row.text);
    return draft.recipientsOf(kind) == before;
}

// The received text's charset for the text part; the header values keep the
// charset chosen for them.
void keepCharset(const ReceivedText& t, Message& message, Composition& how) {
    how.textCharset = t.charset;
    message.rewrite.textWithoutCharset = t.charset.isEmpty();
}

}  // namespace

KeptChoice keepUnedited(const ReceivedMessage& received, const MessageDraft& draft, Message& message,
                        Composition& how, String& text) {
    KeptChoice kept;
    if (received.hasFields) {
        const ReceivedFields& f = received.fields;
        // An empty raw value means there is nothing to put back, so the field composed from the
        // draft stays even when the user changed nothing.
        auto keep = [&](bool same, const String& raw, String& field, bool& flag, uint32_t bit) {
            if (!same || raw.isEmpty()) return;
            field = raw;
            flag = true;
            message.rewrite.keptFields |= bit;
        };
        keep(draft.subject == f.subject, f.rawSubject, message.subject, kept.subject, Message::KeptSubject);
        keep(draft.sender == f.sender, f.rawFrom, message.from, kept.from, Message::KeptFrom);
        // In a news draft the To rows are written as newsgroups, so the raw To and Cc values are
        // not put back.
        if (!draft.news) {
            keep(sameRows(draft, f.recipients, RecipientTo), f.rawTo, message.to, kept.to, Message::KeptTo);
            keep(sameRows(draft, f.recipients, RecipientCc), f.rawCc, message.cc, kept.cc, Message::KeptCc);
        }
    }
    if (received.hasText) {
        const ReceivedText& t = received.text;
        if (t.bodyKept && text == t.shown) {
            // This points into `received`, which must stay alive and unchanged until the message
            // has been written.
            how.keptTextBody = &t.body;
            how.keptTextEncoding = t.transferEncoding;
            keepCharset(t, message, how);
            // Every text ends with the empty string, so an empty `shown` is excluded. This branch
            // also serves an unchanged text whose whole body was not kept; `before` is then empty.
            kept.text = true;
        } else if (!t.shown.isEmpty() && text.view().ends_with(t.shown.view())) {
            String before;
            // Only the new text in front is converted: with 130 bytes of text and 100 shown, the
            // first 30. If they do not fit the charset, nothing is kept and the whole text is
            // written as new.
            if (encodeText(text.view().substr(0, text.size() - t.shown.size()), t.charset.view(), before)) {
                text = before + t.bytes.view();
                keepCharset(t, message, how);
                // Quoted-printable carries the received bytes unchanged, long
                // lines included (8 bit would break them).
                how.singlePartEncoding = how.textPartEncoding = MessagePart::EncodingQuotedPrintable;
                kept.text = true;
            }
        }
    }
    // The stamp is taken again now, so a file written since loading gets no kept part and is
    // encoded anew from its current contents.
    for (Attachment& a : how.attachments)
        for (const ReceivedPart& p : received.parts)
            if (a.path == p.path && FileStamp::of(p.path) == p.stamp) {
                a.keptPart = p.wholePart;
                a.keptLineLength = p.lineLength;
                a.keptLastLineBreak = p.lastLineBreak;
            }
    return kept;
}
