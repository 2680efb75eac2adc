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
    // A list is split as it stood in the header, before its encoded words are
    // decoded: a comma a name decodes to separates nothing.
    // A value set without its raw form is split as it is.
    auto splitList = [](const String& raw, const String& value, LockedArray& list) {
        if (!raw.isEmpty()) splitEncodedAddressList(raw.view(), list);
        else splitAddressList(value.view(), list);
    };
    if (!to.isEmpty()) splitList(rawTo, to, recipients);
    else splitAddressList(newsgroups.view(), recipients);
    splitList(rawCc, cc, ccList);
    splitAddressList(bcc.view(), bccList);
}
