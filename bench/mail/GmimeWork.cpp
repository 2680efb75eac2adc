/*
 * Runs GMime through two jobs, parsing files with every part decoded and writing a message with a
 * large attachment, and returns byte counts for each. gmimeStart() has to come first, as both jobs
 * create GMime objects. Parsing keeps its parser and buffers in one static object across calls, so
 * repeated runs skip that setup, but two threads must not parse at once.
 */
#include "GmimeWork.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <vector>

namespace {

constexpr size_t kChunk = 1 << 16;

// The parser and the buffers every parse shares.
struct Reused {
    GMimeParser* parser = nullptr;
    std::vector<char> in = std::vector<char>(kChunk);
    std::vector<char> out = std::vector<char>(kChunk + 64);   // a decode step yields at most its input and a few bytes
    // Running total that decodePart() adds to; gmimeParse() clears it, so a result covers one
    // call.
    uint64_t decoded = 0;
};

Reused& reused() {
    static Reused r;
    // Created on first use and not in the member initializer, so that g_mime_init() can run before
    // it; it then lives until the process ends.
    if (!r.parser) r.parser = g_mime_parser_new();
    return r;
}

// Decodes one part's content from its place in the file into the decode
// buffer; content without a transfer encoding is only counted.
void decodePart(GMimeObject*, GMimeObject* part, gpointer data) {
    // The walk also visits containers such as multiparts, which have no content of their own.
    if (!GMIME_IS_PART(part)) return;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content) return;
    Reused& r = *static_cast<Reused*>(data);
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    bool transform = encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                     encoding == GMIME_CONTENT_ENCODING_UUENCODE;
    // Carries an incomplete base64 group or escape from one chunk to the next, because a 64 KB
    // read can end in the middle of one.
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    g_mime_stream_reset(raw);
    for (;;) {
        ssize_t n = g_mime_stream_read(raw, r.in.data(), r.in.size());
        if (n <= 0) break;
        r.decoded += transform ? g_mime_encoding_step(&state, r.in.data(), size_t(n), r.out.data()) : size_t(n);
    }
    // Emits whatever the state still holds after the last chunk.
    if (transform) r.decoded += g_mime_encoding_flush(&state, nullptr, 0, r.out.data());
}

}  // namespace

void gmimeStart() { g_mime_init(); }

uint64_t gmimeParse(const std::vector<std::string>& paths) {
    Reused& r = reused();
    r.decoded = 0;
    for (const std::string& path : paths) {
        GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, nullptr);
        if (!stream) continue;
        g_mime_parser_init_with_stream(r.parser, stream);
        GMimeMessage* message = g_mime_parser_construct_message(r.parser, nullptr);
        if (message) {
            // The header fields the Kesto side reads: subject and the address lists.
            g_mime_message_get_subject(message);
            internet_address_list_length(g_mime_message_get_to(message));
            // Must run before the message is released, since the content streams it reads belong
            // to the message's parts.
            g_mime_message_foreach(message, decodePart, &r);
            g_object_unref(message);
        }
        g_object_unref(stream);
    }
    return r.decoded;
}

uint64_t gmimeWrite(const std::string& attachment) {
    GMimeMessage* message = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, "Mario Rossi", "mario@example.it");
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, nullptr, "anna@example.org");
    g_mime_message_set_subject(message, "Allegato grande", nullptr);
    GMimeMultipart* multipart = g_mime_multipart_new_with_subtype("mixed");
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, "In allegato il file.\r\n");
    g_mime_multipart_add(multipart, GMIME_OBJECT(text));
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_filename(part, "big.bin");
    GMimeStream* file = g_mime_stream_fs_open(attachment.c_str(), O_RDONLY, 0, nullptr);
    // DEFAULT marks the file's bytes as not yet encoded. The base64 set on the part below is the
    // output encoding, applied while the message is written.
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(file, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(multipart, GMIME_OBJECT(part));
    g_mime_message_set_mime_part(message, GMIME_OBJECT(multipart));
    GMimeStream* sink = g_mime_stream_null_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, sink);
    // The null stream discards the data but counts it; read the count before the stream is
    // released.
    uint64_t bytes = GMIME_STREAM_NULL(sink)->written;
    // These drop only the references taken in this function; the containers hold their own to what
    // was added to them.
    g_object_unref(sink);
    g_object_unref(content);
    g_object_unref(file);
    g_object_unref(part);
    g_object_unref(text);
    g_object_unref(multipart);
    g_object_unref(message);
    return bytes;
}
