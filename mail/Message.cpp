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
}

bool Message::reset() {
    int32_t article = articleNumber;
    headers() = MessageHeaders();
    articleNumber = article;
    clearStringList(recipients);
    clearStringList(ccList);
    clearStringList(bccList);
    bytesRead = 0;
    rewrite = Rewrite();
    return true;
}

void Message::splitLists() {
    clearStringList(recipients);
    clearStringList(ccList);
    clearStringList(bccList);
    splitAddressList(!to.isEmpty() ? to.view() : newsgroups.view(), recipients);
    splitAddressList(cc.view(), ccList);
    splitAddressList(bcc.view(), bccList);
}
