#pragma once
// Reading a message as the message window does when it keeps its parts
// (mail/PartRecording.h): each part's header section and body as they stood,
// next to what the parser decoded from it. For the tests and the fuzz target.

#include <cstdlib>
#include <string>
#include <vector>
#include "base/StringStream.h"
#include "mail/Base64.h"
#include "mail/Message.h"
#include "mail/PartRecording.h"

struct KeptPartRead {
    int32_t kind = 0;
    int32_t transferEncoding = 0;
    bool inMultipart = false;       // a part of a multipart (else the whole message's body)
    bool wholeHeader = false;       // the header section came whole
    std::string header, body;       // as they stood
    std::string decoded;            // what the parser gave
    // A base64 body of the encoder's form: none of it was recorded, `body`
    // is the decoded bytes encoded again in lines of `lineLength`.
    bool encodedAgain = false;
    size_t lineLength = 0;
};

// The parts of `input` (a single-part message is one part, its header the
// Content- fields), read from `source` (over `input`).
inline std::vector<KeptPartRead> readKeptParts(LineStream& input, size_t maxParts = 1000) {
    std::vector<KeptPartRead> parts;
    RecordingSource source(input);
    Message m;
    HeaderRecording messageHeader;
    source.recordInto(&messageHeader);
    m.parseHeaders(source);
    source.recordInto(nullptr);
    auto readOne = [&](KeptPartRead& p) {
        String body, decoded;
        StringStream bodySink(body), decodedSink(decoded);
        // As the message window reads an attachment: the decoded bytes so far
        // give back the lines taken for the encoder's form.
        auto encodeAgain = [&decoded](LineStream& sink, uint64_t bytes, size_t lineLength) {
            if (decoded.size() < bytes) return false;
            String copy(decoded.view().substr(0, bytes));
            StringStream in(copy);
            return writeBase64Lines(in, sink, lineLength, bytes, false);
        };
        const bool base64 = m.part.transferEncoding == MessagePart::EncodingBase64;
        PartRecorder recorder(bodySink, base64 ? PartRecorder::EncodeAgain(encodeAgain) : nullptr);
        source.recordInto(&recorder);
        size_t count = 0;
        do m.readBody(source, decodedSink, &count, {}, 4096);
        while (count >= 4096);
        source.recordInto(nullptr);
        recorder.finish(m.partOver());
        p.kind = m.part.kind;
        p.transferEncoding = m.part.transferEncoding;
        bool lastLineBreak = false;
        if (recorder.encodesAgain(p.lineLength, lastLineBreak)) {
            p.encodedAgain = true;
            if (!body.isEmpty()) std::abort();   // nothing of it is recorded
            StringStream in(decoded);
            writeBase64Lines(in, bodySink, p.lineLength, UINT64_MAX, lastLineBreak);
        }
        p.body = body.str();
        p.decoded = decoded.str();
    };
    if (!m.multipart) {
        KeptPartRead p;
        String header;
        p.wholeHeader = messageHeader.contentFields(header);
        p.header = header.str();
        readOne(p);
        parts.push_back(std::move(p));
        return parts;
    }
    while (parts.size() < maxParts) {
        HeaderRecording h;
        source.recordInto(&h);
        const bool more = m.nextPart(source);
        source.recordInto(nullptr);
        if (!more) break;
        KeptPartRead p;
        p.inMultipart = true;
        String header;
        p.wholeHeader = h.partHeader(m.boundary.view(), header);
        p.header = header.str();
        readOne(p);
        parts.push_back(std::move(p));
    }
    return parts;
}

// What a kept body decodes to, read on its own as a part of that encoding.
inline std::string decodedOnItsOwn(const KeptPartRead& p) {
    String body(p.body), decoded;
    StringStream in(body), out(decoded);
    Message alone;
    alone.part.transferEncoding = p.transferEncoding;
    alone.readBody(in, out);
    return decoded.str();
}
