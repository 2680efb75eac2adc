#pragma once
// Reading a message as the message window does when it keeps its parts
// (mail/PartRecording.h): each part's header section and body as they stood,
// next to what the parser decoded from it. For the tests and the fuzz target.

#include <string>
#include <vector>
#include "base/StringStream.h"
#include "mail/Message.h"
#include "mail/PartRecording.h"

struct KeptPartRead {
    int32_t kind = 0;
    int32_t transferEncoding = 0;
    bool inMultipart = false;       // a part of a multipart (else the whole message's body)
    bool wholeHeader = false;       // the header section came whole
    std::string header, body;       // as they stood
    std::string decoded;            // what the parser gave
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
        PartRecorder recorder(bodySink);
        source.recordInto(&recorder);
        size_t count = 0;
        do m.readBody(source, decodedSink, &count, {}, 4096);
        while (count >= 4096);
        source.recordInto(nullptr);
        recorder.finish(m.partOver());
        p.kind = m.part.kind;
        p.transferEncoding = m.part.transferEncoding;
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
