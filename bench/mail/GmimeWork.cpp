#include "GmimeWork.h"

#include <fcntl.h>
#include <gmime/gmime.h>

namespace {

struct Decoded {
    GMimeStream* sink;
};

void decodePart(GMimeObject*, GMimeObject* part, gpointer data) {
    if (!GMIME_IS_PART(part)) return;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (content) g_mime_data_wrapper_write_to_stream(content, static_cast<Decoded*>(data)->sink);
}

}  // namespace

void gmimeStart() { g_mime_init(); }

uint64_t gmimeParse(const std::vector<std::string>& paths) {
    GMimeStream* sink = g_mime_stream_null_new();
    Decoded decoded{sink};
    for (const std::string& path : paths) {
        GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, nullptr);
        if (!stream) continue;
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        if (message) {
            // The header fields the Kesto side reads: subject and the address lists.
            g_mime_message_get_subject(message);
            internet_address_list_length(g_mime_message_get_to(message));
            g_mime_message_foreach(message, decodePart, &decoded);
            g_object_unref(message);
        }
        g_object_unref(parser);
        g_object_unref(stream);
    }
    uint64_t bytes = GMIME_STREAM_NULL(sink)->written;
    g_object_unref(sink);
    return bytes;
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
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(file, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(multipart, GMIME_OBJECT(part));
    g_mime_message_set_mime_part(message, GMIME_OBJECT(multipart));
    GMimeStream* sink = g_mime_stream_null_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, sink);
    uint64_t bytes = GMIME_STREAM_NULL(sink)->written;
    g_object_unref(sink);
    g_object_unref(content);
    g_object_unref(file);
    g_object_unref(part);
    g_object_unref(text);
    g_object_unref(multipart);
    g_object_unref(message);
    return bytes;
}
