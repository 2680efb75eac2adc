#pragma once
// The description of one MIME entity: the whole message, or the current part
// of a multipart message being read or written.

#include <cstdint>
#include "base/String.h"

struct MessagePart {
    enum Kind : int32_t {
        KindNone = 0,   // not yet known, or a multipart container
        KindText = 1,   // Content-Type "text" or "message"
        KindData = 2,   // any other type
    };
    enum Encoding : int32_t {
        EncodingBase64 = 1,
        Encoding7bit = 2,
        Encoding8bit = 3,             // the default
        EncodingQuotedPrintable = 4,
        EncodingBinary = 5,
    };
    enum Disposition : int32_t {
        DispositionInline = 0,        // the default
        DispositionAttachment = 1,
    };

    int32_t kind = KindNone;
    int32_t transferEncoding = Encoding8bit;
    int32_t disposition = DispositionInline;
    String fileName;    // the "name" or "filename" parameter; empty when none
    String subtype;     // after the "/" of the Content-Type ("plain", "html", "mixed")
    String charset;     // the Content-Type's "charset" parameter as written; empty when none
    String fileNameCharset;  // the charset a long-form name declared for its bytes; empty when none

    void reset() {
        kind = KindNone;
        transferEncoding = Encoding8bit;
        disposition = DispositionInline;
        fileName.clear();
        subtype.clear();
        charset.clear();
        fileNameCharset.clear();
    }
};

// "base64", "7bit", "8bit", "quoted-printable", "binary"; "" for any other value.
const char* transferEncodingName(int32_t encoding);
