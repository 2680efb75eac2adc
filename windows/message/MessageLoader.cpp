#include "windows/message/MessageLoader.h"

#include <algorithm>

#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "mail/Address.h"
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
#include "windows/message/ReplyRules.h"

namespace {

enum LoadResult { Loaded = 0, LoadFailed = 1, LoadStopped = 2 };

bool isReplyMode(int mode) {
    return mode == kMessageModeReply || mode == kMessageModeReplyAll || mode == kMessageModeReplyTo;
}

// The name a part is listed under.
String partName(const MessagePart& part) {
    if (!part.fileName.isEmpty()) return part.fileName;
    return "file." + part.subtype;
}

class Loading {
public:
    Loading(MessageWindow& w, ProgressDialog& p, LineStream& source, int64_t size, const std::atomic<bool>& stop)
        : w_(w), progress_(p), source_(source), size_(size), stop_(stop), mode_(w.mode()) {}

    int32_t run();

private:
    // Each change of the bar is a hand-over to the GUI thread: only a new
    // percentage is worth one.
    void showProgress() {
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
    int readHtmlPart();
    int readAttachment();
    int readSinglePart(std::string_view prefix);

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
    int shownPercent_ = -1;
};

int32_t Loading::run() {
    progress_.reset();
    progress_.setText("Apertura messaggio in corso...");
    m_.reset();
    m_.parseHeaders(source_);
    showProgress();
    if (failed()) return LoadFailed;
    applyHeaders();
    String noted;
    applyRecipients(noted);
    applySender(noted);

    w_.clearAttachmentRows();
    showRows_ = mode_ == kMessageModeShow || mode_ == kMessageModeForward;
    if (mode_ == kMessageModeForward) {
        w_.textBox().setText("");
        text_ = w_.withSignature(String(), false);
    }
    text_ += quoteHeader().view();
    const std::string_view prefix = isReplyMode(mode_) ? kQuotePrefix : std::string_view();

    int result = Loaded;
    if (m_.multipart) {
        progress_.setText("Apertura allegati in corso...");
        while (result == Loaded && m_.nextPart(source_)) {
            showProgress();
            const MessagePart& part = m_.part;
            const bool inlineText = part.kind == MessagePart::KindText && part.disposition == MessagePart::DispositionInline;
            if (inlineText && part.subtype.equalsIgnoreCase("plain")) result = readTextPart(prefix);
            else if (inlineText && part.subtype.equalsIgnoreCase("html") && !bodyAdded_) result = readHtmlPart();
            else result = readAttachment();
        }
        if (result == Loaded && failed()) result = LoadFailed;
    } else {
        result = readSinglePart(prefix);
    }
    // What was read stays in the window, also after a failure or a stop.
    // text_ is display text (UTF-8), as every message text the window shows.
    w_.textBox().setTextUtf8(text_);
    if (result == Loaded && isReplyMode(mode_)) w_.insertSignature(false);
    w_.updateCounter();
    return result;
}

void Loading::applyHeaders() {
    if (!m_.newsgroups.isEmpty()) w_.applyNewsMode(mode_ == kMessageModeShow || mode_ == kMessageModeReplyAll);
    if (mode_ == kMessageModeShow) w_.dateBox().setText(parseMailDate(m_.date.view()).dateTimeText("gg/mm/aaaa"));
    String subject = displaySubject(m_);
    if (mode_ == kMessageModeForward) subject = forwardSubject(subject);
    else if (mode_ != kMessageModeShow) subject = replySubject(subject);
    w_.subjectBox().setTextUtf8(subject);
    if (w_.newsMode() && (mode_ == kMessageModeShow || mode_ == kMessageModeReplyAll))
        w_.setReferences(m_.references.isEmpty() ? m_.messageId : m_.references + " " + m_.messageId.view());
    w_.setReplyToAddress(displayReplyTo(m_));
    if (!m_.provider.isEmpty() || mode_ == kMessageModeShow) w_.providerBox().setText(m_.provider);
    w_.setCopyFolder(m_.sentFolder, mode_ == kMessageModeShow);
}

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
            if (own && ++owned == 1) noted = forms.configuration().findSignatureByEmail(extractAddress(entry.view()).view())->alias;
            if (mode_ == kMessageModeShow || (mode_ == kMessageModeReplyAll && !own))
                w_.addRecipientRow(kinds[l], forms.receivedAddressDisplay(displayHeader(entry.view()), news));
        }
    if (owned != 1) noted.clear();
}

void Loading::applySender(const String& noted) {
    const AddressForms& forms = w_.forms();
    if (mode_ == kMessageModeShow) {
        w_.senderBox().setTextUtf8(forms.receivedSenderDisplay(displayFrom(m_)));
        return;
    }
    if (noted.isEmpty()) w_.putDefaultSender();
    else w_.senderBox().setText(noted);
    if (mode_ == kMessageModeReplyTo) w_.recipientEntry().setTextUtf8(forms.receivedAddressDisplay(displayReplyTo(m_), false));
    else if (mode_ == kMessageModeReply || (mode_ == kMessageModeReplyAll && !w_.newsMode()))
        w_.recipientEntry().setTextUtf8(forms.receivedAddressDisplay(displayFrom(m_), false));
}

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

int Loading::readBodyInPieces(LineStream& sink, size_t& written, std::string_view prefix) {
    written = 0;
    for (;;) {
        if (stop_.load()) return LoadStopped;
        size_t count = 0;
        if (!m_.readBody(source_, sink, &count, prefix, kTextChunk)) return LoadFailed;
        written += count;
        showProgress();
        if (count < kTextChunk) return Loaded;
    }
}

int Loading::readTextPart(std::string_view prefix) {
    DisplayTextSink sink(text_, m_.part.charset.view());
    size_t written = 0;
    const int read = readBodyInPieces(sink, written, prefix);
    sink.finish();
    if (read != Loaded) return read;
    bodyAdded_ = true;
    return failed() ? LoadFailed : Loaded;
}

int Loading::readHtmlPart() {
    const String path = w_.newTempFile("testo.htm");
    if (path.isEmpty()) return LoadFailed;
    FileStream file;
    if (!file.open(path, FileStream::WriteTruncate)) return LoadFailed;
    size_t written = 0;
    const int read = readBodyInPieces(file, written, {});
    if (!file.close() || read == LoadFailed) return LoadFailed;
    if (read == LoadStopped) return LoadStopped;
    if (failed()) return LoadFailed;
    String html;
    FileStream back;
    if (!back.open(path, FileStream::ReadShared)) return LoadFailed;
    String line;
    bool first = true;
    for (;;) {
        const bool ended = back.readLine(line);
        if (!ended && line.isEmpty()) break;
        if (!first) html += "\r\n";
        html += line.view();
        first = false;
        if (!ended) break;
    }
    text_ += displayText(htmlToText(html.view()).view(), m_.part.charset.view()).view();
    bodyAdded_ = true;
    w_.addAttachmentRow(String::fromInt(static_cast<int64_t>(written)), "testo.htm", path);
    showProgress();
    return Loaded;
}

int Loading::readAttachment() {
    const String name = partName(m_.part);
    progress_.setText("File '" + name + "'...");
    const String path = w_.newTempFile(name);
    int row = showRows_ ? w_.addAttachmentRow("", name, "") : -1;
    if (path.isEmpty()) return LoadFailed;
    FileStream file;
    if (!file.open(path, FileStream::WriteTruncate)) return LoadFailed;
    int64_t total = 0;
    for (;;) {
        if (stop_.load()) {
            file.close();
            return LoadStopped;
        }
        size_t count = 0;
        if (!m_.readBody(source_, file, &count, {}, kAttachmentChunk)) {
            file.close();
            return LoadFailed;
        }
        total += static_cast<int64_t>(count);
        showProgress();
        if (count < kAttachmentChunk) break;
    }
    if (!file.close() || failed()) return LoadFailed;
    if (row >= 0) w_.setAttachmentRow(row, String::fromInt(total), path);
    return Loaded;
}

int Loading::readSinglePart(std::string_view prefix) {
    const MessagePart& part = m_.part;
    // A lone PDF or picture (as scanners send them) is an attachment: shown
    // as text it could be neither read nor saved.
    if (part.kind == MessagePart::KindData) {
        const bool rows = showRows_;
        showRows_ = true;
        int r = readAttachment();
        showRows_ = rows;
        return r;
    }
    if (part.subtype.equalsIgnoreCase("html")) return readHtmlPart();
    return readTextPart(prefix);
}

}  // namespace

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

MessageLoader::~MessageLoader() { stopLoaders(0); }

int32_t MessageLoader::run(Thread& worker) {
    window_.setLoading(true);
    const int32_t result = window_.runWorker(worker, *progress_);
    // The counter's own notices of the load come before this point.
    int32_t quitCode = 0;
    if (!window_.ownerLoop()->pumpPending(&quitCode)) window_.ownerLoop()->post(WM_QUIT, static_cast<uintptr_t>(quitCode), 0);
    window_.updateCounter();
    window_.setLoading(false);
    return result;
}

int32_t MessageLoader::loadStream(LineStream* source, int64_t size) {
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
    if (!file_->threadAlive()) file_.reset();
    return result;
}

bool MessageLoader::stopRequested() const {
    const Receiver* r = stream_.get();
    const FileReceiver* f = file_.get();
    return (r && r->isStopRequested()) || (f && f->isStopRequested());
}

void MessageLoader::stopLoaders(int32_t limitMs) {
    for (Thread* t : {static_cast<Thread*>(stream_.get()), static_cast<Thread*>(file_.get())}) {
        if (!t) continue;
        if (t->isRunning()) t->stop(limitMs);
        gui::waitUntil([t] { return !t->threadAlive(); }, limitMs);
    }
}

bool MessageLoader::anyAlive() const {
    return (stream_ && stream_->threadAlive()) || (file_ && file_->threadAlive());
}
