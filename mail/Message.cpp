#include "mail/Message.h"

#include "mail/Address.h"

const char* transferEncodingName(int32_t encoding) {
    switch (encoding) {
    case MessagePart::EncodingBase64: return "base64";
    case MessagePart::Encoding7bit: return "7bit";
    case MessagePart::Encoding8bit: return "8bit";
    case MessagePart::EncodingQuotedPrintable: return "quoted-printable";
    case MessagePart::EncodingBinary: return "binary";
    default: return "";
    }
}

Message::~Message() {
    clearStringList(recipients);
    clearStringList(ccList);
    clearStringList(bccList);
    clearStringList(boundaryStack);
}

bool Message::reset() {
    for (String* text : {&subject, &from, &to, &cc, &bcc, &newsgroups, &replyTo, &date, &messageId, &references})
        text->clear();
    boundary.clear();
    provider.clear();
    sentFolder.clear();
    part.reset();
    clearStringList(recipients);
    clearStringList(ccList);
    clearStringList(bccList);
    lineCount = 0;
    size = 0;
    bytesRead = 0;
    multipart = false;
    return true;
}

void Message::clearParseState() {
    lineHeldBack = false;
    heldBackLine.clear();
    partStart = 0;
    delimiterCount = 0;
    finished = false;
    partEnded = false;
    inHeaders = false;
    endOfInput = false;
    sourceDrained_ = false;
    logicalLineOpen_ = false;
    clearStringList(boundaryStack);
}

void Message::splitLists() {
    clearStringList(recipients);
    clearStringList(ccList);
    clearStringList(bccList);
    splitAddressList(!to.isEmpty() ? to.view() : newsgroups.view(), recipients);
    splitAddressList(cc.view(), ccList);
    splitAddressList(bcc.view(), bccList);
}

void Message::copyFrom(const Message& other) {
    subject = other.subject;
    from = other.from;
    to = other.to;
    cc = other.cc;
    bcc = other.bcc;
    newsgroups = other.newsgroups;
    replyTo = other.replyTo;
    date = other.date;
    messageId = other.messageId;
    references = other.references;
    part = other.part;
    boundary = other.boundary;
    heldBackLine = other.heldBackLine;
    lineHeldBack = other.lineHeldBack;
    lineCount = other.lineCount;
    size = other.size;
    articleNumber = other.articleNumber;
    multipart = other.multipart;
    partStart = other.partStart;
    delimiterCount = other.delimiterCount;
    finished = other.finished;
    partEnded = other.partEnded;
    inHeaders = other.inHeaders;
    endOfInput = other.endOfInput;
    sourceDrained_ = other.sourceDrained_;
    logicalLineOpen_ = other.logicalLineOpen_;
}
