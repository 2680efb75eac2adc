// The worker's reading commands: preview, detail, open, open as, forward.
#include "engine/MailChecker.h"
#include "engine/MailboxAccess.h"
#include "engine/MailboxWindowLink.h"
#include "engine/WorkerTexts.h"
#include "mail/DisplayText.h"
#include "mail/HtmlText.h"
#include "mail/Message.h"
#include "base/StringStream.h"

namespace {

bool isHtml(const Message& message) {
    return message.part.subtype.equalsIgnoreCase("html");
}

// A recipient as the preview shows it (UTF-8): the address book's name
// (Windows-1252), else the message's own text with its encoded words decoded.
String shownRecipient(const String& raw, const String& named) {
    return named == raw ? displayHeader(raw.view()) : displayText(named.view(), "windows-1252");
}

}  // namespace

// Everything comes from one fetch, in the order it arrives: header, body, then the unwanted rest.
// The text is put together only after the access has been drained, so no unread lines are left for
// the next command.
void MailChecker::preview(int32_t n, intptr_t flags) {
    bool withBody = (flags & PreviewFlags::WithBody) != 0;
    bool withRaw = (flags & PreviewFlags::WithRawHeader) != 0;
    log(String(WorkerText::PreviewPrefix) + String::fromInt(n));
    window_->setPreviewText("");
    if (access_->fetchHeaders(n, withBody ? kPreviewLines : 0) != 0) {
        log(access_->errorText());
        return;
    }
    Message message;
    String raw;
    // The access gives each line once, so a header that is also to be shown is collected first and
    // parsed from that copy. The loop stops after the empty line, which leaves the access at the
    // start of the body for the reading below.
    if (withRaw) {
        String line;
        while (access_->nextLine(line)) {
            raw += line;
            raw += "\r\n";
            if (line.isEmpty())
                break;
        }
        StringStream header(raw);
        message.parseHeaders(header);
    } else {
        message.parseHeaders(*access_);
    }
    String body;
    bool html = false;
    if (withBody) {
        StringStream sink(body);
        if (message.multipart) {
            // The first part with content of its own: a nested multipart
            // (kind none with a subtype such as "alternative") only carries
            // its preamble. A part without any Content-Type is plain text.
            bool found = false;
            // With a multipart/alternative as the first part of a multipart/mixed message, the
            // first call stops at the "alternative" container, which is passed over so that a
            // later call can reach its text. When no part qualifies, the body stays empty.
            while ((found = message.nextPart(*access_)) && message.part.kind == MessagePart::KindNone &&
                   !message.part.subtype.isEmpty()) {
            }
            if (found) {
                message.readBody(*access_, sink);
                // The html flag is left alone here: for a multipart message the note about
                // attachments takes precedence below, so the flag would not be looked at.
                if (isHtml(message))
                    body = htmlToText(body);
            }
        } else {
            message.readBody(*access_, sink);
            html = isHtml(message);
            if (html)
                body = htmlToText(body);
        }
        // The part's bytes in its charset become the preview's text (UTF-8).
        body = displayText(body.view(), message.part.charset.view());
    }
    bool complete = drainAccess();

    // The preview is display text (UTF-8); the program's own parts are ASCII.
    String text = String(WorkerText::PreviewSubject) + displaySubject(message).view() + "\r\n";
    if (!message.to.isEmpty()) {
        text += WorkerText::PreviewTo;
        // With five recipients, three names and the marker for more are shown; with exactly three
        // the marker is left out.
        int32_t shown = message.recipients.count() < 3 ? message.recipients.count() : 3;
        for (int32_t i = 0; i < shown; ++i) {
            if (i > 0)
                text += ", ";
            const String& recipient = *message.recipients.get<String>(i);
            text += shownRecipient(recipient, window_->contactDisplayName(recipient)).view();
        }
        if (message.recipients.count() > 3)
            text += WorkerText::PreviewMoreRecipients;
        text += "\r\n\r\n";
    }
    if (!message.newsgroups.isEmpty())
        text += String(WorkerText::PreviewNewsgroups) + message.newsgroups.view() + "\r\n\r\n";
    if (withRaw)
        text += displayText(raw.view()).view();
    if (withBody) {
        if (message.multipart)
            text += WorkerText::PreviewHasAttachments;
        else if (html)
            text += WorkerText::PreviewIsHtml;
        text += body.view();
    }
    window_->setPreviewText(text);
    // A message that broke off is still shown as far as it was read, but it does not count as
    // seen: the read mark moves only after a complete read.
    if (complete) {
        raiseReadMark(n);
        log(WorkerText::Ok);
    } else {
        log(access_->errorText());
    }
}

void MailChecker::detail(int32_t n) {
    log(String(WorkerText::DetailPrefix) + String::fromInt(n));
    window_->setPreviewText("");
    if (access_->fetchHeaders(n, 0) != 0) {
        log(access_->errorText());
        return;
    }
    String lines;
    String line;
    while (access_->nextLine(line)) {
        if (line.isEmpty())
            break;
        lines += line;
        lines += "\r\n";
    }
    // Unlike in a preview, nothing partial is shown: when the rest cannot be read, the preview
    // text stays empty as set above.
    if (!drainAccess()) {
        log(access_->errorText());
        return;
    }
    window_->setPreviewText(String(WorkerText::DetailTitle) + displayText(lines.view()).view());
    log(WorkerText::Ok);
}

void MailChecker::open(int32_t n) {
    log(String(WorkerText::RetrievePrefix) + String::fromInt(n));
    if (access_->retrieve(n) != 0) {
        log(access_->errorText());
        return;
    }
    // Logged before the lending, because afterwards the loader may already be reading and the
    // worker must keep off the access. The message is not drained: its lines are meant for the
    // loader.
    log(WorkerText::Ok);
    lendWith(MailboxNotify::Retrieved, n, 0);
}

void MailChecker::openAs(int32_t n, const OpenRequest* request) {
    log(String(WorkerText::RetrievePrefix) + String::fromInt(n));
    int32_t result = request->previewOnly ? access_->fetchHeaders(n, kPreviewLines) : access_->retrieve(n);
    if (result != 0) {
        log(access_->errorText());
        return;
    }
    log(WorkerText::Ok);
    // The request is freed once the command is over, possibly while the loader is still reading,
    // so openKind travels as a value and not as a pointer to the request.
    lendWith(MailboxNotify::OpenedAs, n, request->openKind);
}

void MailChecker::forward(int32_t n) {
    log(String(WorkerText::RetrievePrefix) + String::fromInt(n));
    if (access_->retrieve(n) != 0) {
        log(access_->errorText());
        return;
    }
    log(WorkerText::Ok);
    lendWith(MailboxNotify::ForwardReady, n, 0);
}
