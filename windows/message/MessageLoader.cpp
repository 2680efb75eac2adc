/*
 * Turns a message from a mailbox or a file into the contents of the message window, for showing,
 * replying or forwarding. The workers call loadMessageIntoWindow, where a Loading parses the
 * header, fills the fields and then reads part after part into the text or into temporary files.
 * The window's mode, read once at the start, decides what is filled in. For shown and forwarded
 * messages the raw lines are recorded along the way and handed to the window after a complete
 * load. MessageLoader starts the workers from the window's side and keeps a worker whose thread
 * outlives the wait.
 */
#include "windows/message/MessageLoader.h"

#include <algorithm>

#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "mail/Address.h"
#include "mail/Base64.h"
#include "config/Configuration.h"
#include "engine/MailboxAccess.h"
#include "mail/DisplayText.h"
#include "mail/HtmlText.h"
#include "mail/MailDate.h"
#include "mail/Message.h"
#include "base/StringStream.h"
#include "ui/GuiThread.h"
#include "ui/ProgressDialog.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageWindow.h"
#include "mail/PartRecording.h"
#include "windows/message/ReceivedMessage.h"
#include "windows/message/ReplyRules.h"

namespace {

// The workers also pass these values to finish() as their result.
enum LoadResult { Loaded = 0, LoadFailed = 1, LoadStopped = 2 };

// In these modes plain text is quoted with a prefix and the signature goes in after the load;
// forwarding puts its signature in first.
bool isReplyMode(int mode) {
    return mode == kMessageModeReply || mode == kMessageModeReplyAll || mode == kMessageModeReplyTo;
}

// The name a part is listed under, as text (UTF-8): the name's bytes in
// the charset the sender declared for them, else as the guess reads them.
String partName(const MessagePart& part) {
    // A part without a name is listed by its subtype: an unnamed image/png becomes "file.png".
    if (!part.fileName.isEmpty()) return displayText(part.fileName.view(), part.fileNameCharset.view());
    return "file." + part.subtype;
}

// Records into a recorder while it lives (never past its end).
class Recording {
public:
    // A null recorder is allowed and stands for a part that is not kept.
    Recording(RecordingSource& source, LineRecorder* recorder) : source_(source) { source_.recordInto(recorder); }
    ~Recording() { source_.recordInto(nullptr); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

private:
    RecordingSource& source_;
};

// Serves one load. keep_ is computed from mode_, so mode_ must stay declared before it.
class Loading {
public:
    Loading(MessageWindow& w, ProgressDialog& p, LineStream& source, int64_t size, const std::atomic<bool>& stop)
        : w_(w), progress_(p), source_(source), size_(size), stop_(stop), mode_(w.mode()), recording_(source),
          keep_(mode_ == kMessageModeShow || mode_ == kMessageModeForward) {}

    int32_t run();

private:
    // Each change of the bar is a hand-over to the GUI thread: only a new
    // percentage is worth one.
    void showProgress() {
        // An unknown size shows no progress. 512 of 2048 bytes give 25; the cap holds the bar at
        // 100 should the source be longer than announced.
        if (size_ <= 0) return;
        const int percent = static_cast<int>(std::min<int64_t>(100, m_.bytesRead * 100 / size_));
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        progress_.setProgress(percent);
    }
    bool failed() const { return sourceReadFailed(source_); }
    void applyHeaders();
    void applyRecipients(String& noted);
    void applySender(const String& noted);
    String quoteHeader();
    // Each: LoadFailed, LoadStopped or Loaded.
    // The current part's body into sink, a piece at a time, looking at the
    // stop request between pieces; `written` is what went in.
    int readBodyInPieces(LineStream& sink, size_t& written, std::string_view prefix);
    int readTextPart(std::string_view prefix);
    int readHtmlPart(const String* header);
    int readAttachment(const String* header);
    // `header`: the Content- fields of the message, its only part's header.
    int readSinglePart(std::string_view prefix, const String* header);
    // What the parser reads from: the source, through the recording when
    // the received parts are kept.
    LineStream& in() { return keep_ ? static_cast<LineStream&>(recording_) : source_; }
    // A file with the part as it stood: `header`, then the body the parser
    // reads meanwhile. Empty when the part is not kept.
    struct WholePart {
        String path;
        FileStream file;
        // Null means the part is not being kept, and endWholePart then does nothing. It writes
        // into file, so it is declared after it and destroyed first.
        std::unique_ptr<PartRecorder> recorder;
        int64_t bytes = -1;   // of the decoded file, when the body may be encoded again
    };
    // `encodeAgain`: a base64 body of the encoder's form is not copied (mail/PartRecording.h).
    void startWholePart(const String* header, WholePart& whole, PartRecorder::EncodeAgain encodeAgain = {});
    // The part's row path is kept with its whole part once both are complete.
    void endWholePart(WholePart& whole, bool complete, const String& path);
    void keepFields();

    MessageWindow& w_;
    ProgressDialog& progress_;
    LineStream& source_;
    int64_t size_;
    const std::atomic<bool>& stop_;
    int mode_;
    Message m_;
    String text_;
    bool bodyAdded_ = false;   // a text part has been put into the text
    bool showRows_ = false;    // the received attachments are listed (modes 0 and 1028)
    // Starts outside 0 to 100, so that a first 0 is shown too.
    int shownPercent_ = -1;
    RecordingSource recording_;
    const bool keep_;           // the received parts are kept (shown or forwarded messages)
    std::shared_ptr<ReceivedMessage> received_ = std::make_shared<ReceivedMessage>();
    int textParts_ = 0;         // text parts put into the text
    bool textFromHtml_ = false; // the text was made from an HTML part
};

int32_t Loading::run() {
    progress_.reset();
    progress_.setText("Apertura messaggio in corso...");
    // Dropped first, so that a load that fails or is stopped leaves nothing of an earlier message
    // behind.
    w_.setReceived(nullptr);
    m_.reset();
    HeaderRecording messageHeader;
    {
        // The scope ends the recording with the header. When parts are not kept, in() bypasses the
        // recording and the recorder stays empty.
        Recording r(recording_, &messageHeader);
        m_.parseHeaders(in());
    }
    showProgress();
    if (failed()) return LoadFailed;
    // The order counts: the headers settle news or mail mode, which the recipients depend on, and
    // the recipients yield the alias the sender may take.
    applyHeaders();
    String noted;
    applyRecipients(noted);
    applySender(noted);

    w_.clearAttachmentRows();
    showRows_ = mode_ == kMessageModeShow || mode_ == kMessageModeForward;
    if (mode_ == kMessageModeForward) {
        w_.textBox().setText("");
        // A forward starts with the signature, so the quoted header and the original text follow
        // below it.
        text_ = w_.withSignature(String(), false);
    }
    text_ += quoteHeader().view();
    const std::string_view prefix = isReplyMode(mode_) ? kQuotePrefix : std::string_view();

    int result = Loaded;
    if (m_.multipart) {
        progress_.setText("Apertura allegati in corso...");
        while (result == Loaded) {
            HeaderRecording partHeader;
            bool more;
            {
                Recording r(recording_, &partHeader);
                more = m_.nextPart(in());
            }
            if (!more) break;
            showProgress();
            String header;
            // Without a complete header the part is still read, but no whole copy of it is kept.
            const bool wholeHeader = keep_ && partHeader.partHeader(m_.boundary.view(), header);
            const String* kept = wholeHeader ? &header : nullptr;
            const MessagePart& part = m_.part;
            // Each inline plain part joins the text; an HTML part does so only while there is no
            // text yet. With text/plain followed by text/html, the first is shown and the second
            // becomes an attachment; a message with HTML alone shows the text made from it.
            const bool inlineText = part.kind == MessagePart::KindText && part.disposition == MessagePart::DispositionInline;
            if (inlineText && part.subtype.equalsIgnoreCase("plain")) result = readTextPart(prefix);
            else if (inlineText && part.subtype.equalsIgnoreCase("html") && !bodyAdded_) result = readHtmlPart(kept);
            else result = readAttachment(kept);
        }
        // nextPart just says that no part follows; the source tells whether that was the end or a
        // failed read.
        if (result == Loaded && failed()) result = LoadFailed;
    } else {
        String header;
        const bool wholeHeader = keep_ && messageHeader.contentFields(header);
        result = readSinglePart(prefix, wholeHeader ? &header : nullptr);
    }
    // What was read stays in the window, also after a failure or a stop.
    // text_ is display text (UTF-8), as every message text the window shows.
    w_.textBox().setTextUtf8(text_);
    // Must follow setTextUtf8, which replaces the whole text.
    if (result == Loaded && isReplyMode(mode_)) w_.insertSignature(false);
    w_.updateCounter();
    if (result == Loaded && keep_) {
        // One text part, shown as it came, is the received text.
        received_->hasText = received_->hasText && textParts_ == 1 && !textFromHtml_;
        // In a forward the fields belong to the new message, so they are not kept as received
        // ones.
        if (mode_ == kMessageModeShow) keepFields();
        w_.setReceived(received_);
    }
    return result;
}

// The values are read back from the widgets rather than taken from the parser, so they are in the
// form the window itself returns. The raw header values are stored beside them.
void Loading::keepFields() {
    ReceivedFields& f = received_->fields;
    f.subject = w_.subjectBox().textUtf8();
    f.sender = w_.senderBox().textUtf8();
    f.recipients = w_.recipientRows();
    // A header without a raw form falls back to the parsed value.
    auto raw = [](const String& rawValue, const String& value) { return rawValue.isEmpty() ? value : rawValue; };
    f.rawSubject = raw(m_.rawSubject, m_.subject);
    f.rawFrom = raw(m_.rawFrom, m_.from);
    f.rawTo = raw(m_.rawTo, m_.to);
    f.rawCc = raw(m_.rawCc, m_.cc);
    received_->hasFields = true;
}

// Failing here does not fail the load: the recorder stays null and the part is read without a
// whole copy.
void Loading::startWholePart(const String* header, WholePart& whole, PartRecorder::EncodeAgain encodeAgain) {
    if (!header || m_.part.kind == MessagePart::KindNone) return;   // a multipart's own part is not kept
    whole.path = w_.newTempFile("parte.eml");
    if (whole.path.isEmpty() || !whole.file.open(whole.path, FileStream::WriteTruncate) ||
        !whole.file.writeAll(header->view())) {
        whole.path.clear();
        return;
    }
    whole.recorder = std::make_unique<PartRecorder>(whole.file, std::move(encodeAgain));
}

void Loading::endWholePart(WholePart& whole, bool complete, const String& path) {
    if (!whole.recorder) return;
    // finish and close stand before the && so that they run even when the part is already known to
    // be incomplete.
    complete = whole.recorder->finish(m_.partOver()) && complete;
    complete = whole.file.close() && complete;
    if (!complete || path.isEmpty()) return;
    ReceivedPart part{path, whole.path, FileStamp::of(path)};
    // In this case the body was left out of the whole file and has to be encoded from the decoded
    // file. That works only if the file has as many bytes as were decoded; with 3000 decoded and
    // 2990 on disk the part is not kept.
    if (whole.recorder->encodesAgain(part.lineLength, part.lastLineBreak) && part.stamp.size != whole.bytes) return;
    received_->parts.push_back(std::move(part));
}

void Loading::applyHeaders() {
    // Comes first because newsMode() is asked further down and again by applyRecipients and
    // applySender.
    if (!m_.newsgroups.isEmpty()) w_.applyNewsMode(mode_ == kMessageModeShow || mode_ == kMessageModeReplyAll);
    if (mode_ == kMessageModeShow) w_.dateBox().setText(parseMailDate(m_.date.view()).dateTimeText("gg/mm/aaaa"));
    String subject = displaySubject(m_);
    if (mode_ == kMessageModeForward) subject = forwardSubject(subject);
    else if (mode_ != kMessageModeShow) subject = replySubject(subject);
    w_.subjectBox().setTextUtf8(subject);
    // The message's own id goes at the end of its references: "a b" with id "c" gives "a b c", and
    // no references give "c".
    if (w_.newsMode() && (mode_ == kMessageModeShow || mode_ == kMessageModeReplyAll))
        w_.setReferences(m_.references.isEmpty() ? m_.messageId : m_.references + " " + m_.messageId.view());
    w_.setReplyToAddress(displayReplyTo(m_));
    // When showing, an empty provider clears the box; in the other modes it leaves what the window
    // had.
    if (!m_.provider.isEmpty() || mode_ == kMessageModeShow) w_.providerBox().setText(m_.provider);
    w_.setCopyFolder(m_.sentFolder, mode_ == kMessageModeShow);
}

// Besides filling the rows, finds which of the user's addresses the message was sent to. noted
// gets that signature's alias when exactly one entry over To, Cc and Bcc is the user's own, so a
// reply can go out under it.
void Loading::applyRecipients(String& noted) {
    w_.clearRecipientRows();
    const AddressForms& forms = w_.forms();
    const bool news = w_.newsMode();
    int owned = 0;
    const LockedArray* lists[] = {&m_.recipients, &m_.ccList, &m_.bccList};
    const int kinds[] = {RecipientTo, RecipientCc, RecipientBcc};
    for (int l = 0; l < 3; ++l)
        for (int32_t i = 0; i < lists[l]->count(); ++i) {
            const String& entry = *lists[l]->get<String>(i);
            const bool own = forms.isOwnAddress(entry);
            // The signature is used without a null check because isOwnAddress has just matched the
            // same entry.
            if (own && ++owned == 1) noted = forms.configuration().findSignatureByEmail(extractAddress(entry.view()).view())->alias;
            // Replying to all leaves out the user's own addresses; the other replies and a forward
            // add no rows.
            if (mode_ == kMessageModeShow || (mode_ == kMessageModeReplyAll && !own))
                w_.addRecipientRow(kinds[l], forms.receivedAddressDisplay(displayHeader(entry.view()), news));
        }
    // Two own entries leave the choice open, so the default sender is used. The same address in
    // both To and Cc counts as two.
    if (owned != 1) noted.clear();
}

void Loading::applySender(const String& noted) {
    const AddressForms& forms = w_.forms();
    if (mode_ == kMessageModeShow) {
        w_.senderBox().setTextUtf8(forms.receivedSenderDisplay(displayFrom(m_)));
        w_.senderBox().setSelection(0, 0);   // a long sender shows from its start, the name first
        return;
    }
    if (noted.isEmpty()) w_.putDefaultSender();
    else w_.senderBox().setText(noted);
    // The answered person goes into the entry box, not into a row: the Reply-To address in one
    // mode, the From address in the others. In news, replying to all leaves the box alone. The
    // false asks for the mail form, since this is a person's address and not a group.
    if (mode_ == kMessageModeReplyTo) w_.recipientEntry().setTextUtf8(forms.receivedAddressDisplay(displayReplyTo(m_), false));
    else if (mode_ == kMessageModeReply || (mode_ == kMessageModeReplyAll && !w_.newsMode()))
        w_.recipientEntry().setTextUtf8(forms.receivedAddressDisplay(displayFrom(m_), false));
}

// A forward gets two line breaks and a block of the original fields; replying to all or to the
// Reply-To address gets one line naming the sender; a plain reply gets nothing.
String Loading::quoteHeader() {
    if (mode_ == kMessageModeForward) {
        ForwardedFields f;
        f.sender = displayFrom(m_);
        f.to = displayTo(m_);
        f.cc = displayCc(m_);
        f.newsgroups = m_.newsgroups;
        f.date = displayHeader(m_.date.view());
        f.subject = displaySubject(m_);
        return "\r\n\r\n" + forwardHeader(f);
    }
    if (mode_ == kMessageModeReplyAll || mode_ == kMessageModeReplyTo) return displayFrom(m_) + kWroteSuffix + "\r\n";
    return String();
}

// A piece shorter than kTextChunk marks the end of the body. A body of exactly that size therefore
// takes a second round, which reads 0 bytes.
int Loading::readBodyInPieces(LineStream& sink, size_t& written, std::string_view prefix) {
    written = 0;
    for (;;) {
        if (stop_.load()) return LoadStopped;
        size_t count = 0;
        if (!m_.readBody(in(), sink, &count, prefix, kTextChunk)) return LoadFailed;
        written += count;
        showProgress();
        if (count < kTextChunk) return Loaded;
    }
}

int Loading::readTextPart(std::string_view prefix) {
    // text_ may already hold a signature, a quoted header or earlier parts; what this part adds
    // begins here.
    const size_t start = text_.size();
    ReceivedText kept;
    StringStream body(kept.body), bytes(kept.bytes);
    PartRecorder recorder(body);
    DisplayTextSink sink(text_, m_.part.charset.view());
    // One pass feeds both the readable text and, for kept messages, the decoded bytes before their
    // conversion to UTF-8.
    TeeSink both(sink, bytes);
    size_t written = 0;
    int read;
    {
        Recording r(recording_, keep_ ? &recorder : nullptr);
        read = readBodyInPieces(keep_ ? static_cast<LineStream&>(both) : sink, written, prefix);
    }
    // Also done after a failure or a stop, since run() shows what was read so far.
    sink.finish();
    if (read != Loaded) return read;
    bodyAdded_ = true;
    // Only the first text part is stored, but each one is counted: run() withdraws the stored text
    // when there was more than one.
    if (keep_ && ++textParts_ == 1) {
        kept.bodyKept = recorder.finish(m_.partOver());
        kept.charset = m_.part.charset;
        kept.transferEncoding = m_.part.transferEncoding;
        // Kept in the form the text box returns, so that it can be compared with the box's text
        // later.
        kept.shown = asTextBoxGivesBack(text_.view().substr(start));
        received_->text = std::move(kept);
        received_->hasText = true;
    }
    return failed() ? LoadFailed : Loaded;
}

// The HTML goes through a temporary file, which gives both the text for the window and an
// attachment the user can open. The row is added in every mode, unlike those of readAttachment.
int Loading::readHtmlPart(const String* header) {
    const String path = w_.newTempFile("testo.htm");
    if (path.isEmpty()) return LoadFailed;
    FileStream file;
    if (!file.open(path, FileStream::WriteTruncate)) return LoadFailed;
    size_t written = 0;
    WholePart whole;
    startWholePart(header, whole);
    int read;
    {
        Recording r(recording_, whole.recorder.get());
        read = readBodyInPieces(file, written, {});
    }
    // Closed before endWholePart, which takes the size and stamp of the finished file.
    const bool closed = file.close();
    endWholePart(whole, closed && read == Loaded && !failed(), path);
    if (!closed || read == LoadFailed) return LoadFailed;
    if (read == LoadStopped) return LoadStopped;
    if (failed()) return LoadFailed;
    String html;
    FileStream back;
    if (!back.open(path, FileStream::ReadShared)) return LoadFailed;
    String line;
    bool first = true;
    // readLine gives false for a last line without a line end, so that line is still added.
    // "a\r\nb" comes as "a" with true and "b" with false; false with an empty line means there is
    // nothing more.
    for (;;) {
        const bool ended = back.readLine(line);
        if (!ended && line.isEmpty()) break;
        if (!first) html += "\r\n";
        html += line.view();
        first = false;
        if (!ended) break;
    }
    // The tags are removed while the text is still in the part's charset; the conversion to UTF-8
    // follows.
    text_ += displayText(htmlToText(html.view()).view(), m_.part.charset.view()).view();
    bodyAdded_ = true;
    textFromHtml_ = true;
    w_.addAttachmentRow(String::fromInt(static_cast<int64_t>(written)), "testo.htm", path);
    showProgress();
    return Loaded;
}

// Writes the decoded part to a temporary file. In reply modes of a multipart message no row is
// listed, but the body is read all the same, which moves the parser on to the next part.
int Loading::readAttachment(const String* header) {
    const String name = partName(m_.part);
    progress_.setText("File '" + programText(name) + "'...");
    const String path = w_.newTempFile(name);
    // Added before the body is read, so the name shows meanwhile. Size and path follow at the end;
    // a part that failed or was stopped keeps a row without a path.
    int row = showRows_ ? w_.addAttachmentRow("", name, "") : -1;
    if (path.isEmpty()) return LoadFailed;
    FileStream file;
    if (!file.open(path, FileStream::WriteTruncate)) return LoadFailed;
    WholePart whole;
    // The lines taken for the encoder's form, should the body prove otherwise:
    // encoded again from what the decoded file holds of them (the last line
    // is looked at once the file is closed).
    auto encodeAgain = [&file, &path](LineStream& sink, uint64_t bytes, size_t lineLength) {
        // The flush brings the decoded bytes to disk, so that the size check and the second reader
        // see them. Fewer bytes than are to be encoded make it fail.
        if ((file.isOpen() && !file.flush()) || FileStamp::of(path).size < static_cast<int64_t>(bytes)) return false;
        FileStream back;
        return back.open(path, FileStream::ReadShared) && writeBase64Lines(back, sink, lineLength, bytes, false);
    };
    const bool base64 = m_.part.transferEncoding == MessagePart::EncodingBase64;
    // Only listed parts are kept whole. The callback refers to file and path, which are declared
    // before whole and so outlive it.
    if (row >= 0) startWholePart(header, whole, base64 ? PartRecorder::EncodeAgain(encodeAgain) : nullptr);
    // Declared after whole, so every return detaches the recorder before it is destroyed.
    Recording r(recording_, whole.recorder.get());
    int64_t total = 0;
    // Ends like readBodyInPieces, on a piece shorter than the chunk, but closes the file itself
    // when stopped or failed.
    for (;;) {
        if (stop_.load()) {
            file.close();
            return LoadStopped;
        }
        size_t count = 0;
        if (!m_.readBody(in(), file, &count, {}, kAttachmentChunk)) {
            file.close();
            return LoadFailed;
        }
        total += static_cast<int64_t>(count);
        showProgress();
        if (count < kAttachmentChunk) break;
    }
    if (!file.close() || failed()) return LoadFailed;
    // Set before endWholePart, which compares it with the size on disk.
    whole.bytes = total;
    endWholePart(whole, true, path);
    if (row >= 0) w_.setAttachmentRow(row, String::fromInt(total), path);
    return Loaded;
}

// For a message without parts. Text of any subtype but HTML is read as plain text.
int Loading::readSinglePart(std::string_view prefix, const String* header) {
    const MessagePart& part = m_.part;
    // A lone PDF or picture (as scanners send them) is an attachment: shown
    // as text it could be neither read nor saved.
    if (part.kind == MessagePart::KindData) {
        // Rows are switched on for this one call, so the attachment is listed even in a reply.
        const bool rows = showRows_;
        showRows_ = true;
        int r = readAttachment(header);
        showRows_ = rows;
        return r;
    }
    if (part.subtype.equalsIgnoreCase("html")) return readHtmlPart(header);
    return readTextPart(prefix);
}

}  // namespace

// Tells a failed read from the end of the data, for the two kinds of source that can say so. Any
// other stream counts as not failed.
bool sourceReadFailed(LineStream& source) {
    if (auto* access = dynamic_cast<MailboxAccess*>(&source)) return access->readFailed();
    if (auto* file = dynamic_cast<FileStream*>(&source)) return file->lastError() != 0;
    return false;
}

int32_t loadMessageIntoWindow(MessageWindow& window, ProgressDialog& progress, LineStream& source, int64_t size,
                              const std::atomic<bool>& stop) {
    Loading loading(window, progress, source, size, stop);
    return loading.run();
}

namespace {
// Only a complete load passes true to complete(); a stop and a failure differ in the text shown.
void finishLoading(ProgressDialog& progress, int32_t result) {
    progress.setProgress(100);
    if (result == Loaded) {
        progress.setText("Apertura eseguita");
        progress.complete(true);
        return;
    }
    progress.setText(result == LoadStopped ? "Apertura annullata" : "Apertura fallita");
    progress.complete(false);
}
}  // namespace

// Without a source the load counts as failed. The loan goes back before finish(), when the source
// is no longer read, and tells whether the message was loaded.
void Receiver::run() {
    int32_t result = LoadFailed;
    if (source_) result = loadMessageIntoWindow(window_, progress_, *source_, size_, stopRequested_);
    window_.giveLoanBack(result == Loaded);
    finishLoading(progress_, result);
    finish(result);
}

void FileReceiver::run() {
    FileStream file;
    if (!file.open(path_, FileStream::ReadShared)) {
        // The box gives the reason, as the progress dialog just says that opening failed.
        showMessageBox(window_.handle(), "Impossibile aprire il file.", "Errore", MB_ICONERROR);
        finishLoading(progress_, LoadFailed);
        finish(LoadFailed);
        return;
    }
    const int32_t result = loadMessageIntoWindow(window_, progress_, file, file.size(), stopRequested_);
    finishLoading(progress_, result);
    finish(result);
}

MessageLoader::MessageLoader(MessageWindow& window) : window_(window), progress_(std::make_unique<ProgressDialog>()) {}

// The workers use the window and the progress dialog, so they are stopped before the members go.
MessageLoader::~MessageLoader() { stopLoaders(0); }

// The loading state covers the pumping and the counter update too, so notices handled there still
// count as part of the load.
int32_t MessageLoader::run(Thread& worker) {
    window_.setLoading(true);
    const int32_t result = window_.runWorker(worker, *progress_);
    // The counter's own notices of the load come before this point.
    int32_t quitCode = 0;
    // A quit met while pumping was meant for the owner's own loop, so it is posted again with its
    // code.
    if (!window_.ownerLoop()->pumpPending(&quitCode)) window_.ownerLoop()->post(WM_QUIT, static_cast<uintptr_t>(quitCode), 0);
    window_.updateCounter();
    window_.setLoading(false);
    return result;
}

int32_t MessageLoader::loadStream(LineStream* source, int64_t size) {
    // Replaces the previous worker object, so its thread must be over by now; anyAlive() tells.
    stream_ = std::make_unique<Receiver>(window_, *progress_, source, size);
    const int32_t result = run(*stream_);
    // A loader that could not start gives the access back here; one that
    // still reads gives it back itself when it ends.
    if (!stream_->threadAlive()) {
        window_.giveLoanBack(false);
        stream_.reset();
    }
    return result;
}

int32_t MessageLoader::loadFile(const String& path) {
    file_ = std::make_unique<FileReceiver>(window_, *progress_, path);
    const int32_t result = run(*file_);
    // A thread that is still alive uses the object, so it is kept for stopLoaders to end.
    if (!file_->threadAlive()) file_.reset();
    return result;
}

bool MessageLoader::stopRequested() const {
    const Receiver* r = stream_.get();
    const FileReceiver* f = file_.get();
    return (r && r->isStopRequested()) || (f && f->isStopRequested());
}

// Takes the stream loader and then the file loader, each with the full limit: both waiting steps
// get limitMs, so the call can last longer than that.
void MessageLoader::stopLoaders(int32_t limitMs) {
    for (Thread* t : {static_cast<Thread*>(stream_.get()), static_cast<Thread*>(file_.get())}) {
        if (!t) continue;
        if (t->isRunning()) t->stop(limitMs);
        // Waited for even when isRunning() is false, because the object may go only once its
        // thread has ended.
        gui::waitUntil([t] { return !t->threadAlive(); }, limitMs);
    }
}

bool MessageLoader::anyAlive() const {
    return (stream_ && stream_->threadAlive()) || (file_ && file_->threadAlive());
}
