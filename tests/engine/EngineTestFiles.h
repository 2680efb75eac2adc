/*
 * Builds message files with CR LF line ends, writes and reads them back, and lists what a folder
 * directory holds. The sample messages are assembled by the same joining function, so their text
 * can be compared byte for byte with a file's content.
 */
#pragma once
// Message files for the engine tests.
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>
#include "mail/FolderDirectory.h"

// Joins lines with CR LF (and ends the last one too).
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string; use fileExists to tell the two apart.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Three messages of the kinds a preview treats differently.
inline const std::string kPlain = crlf({
    "From: Mario <mario@example.com>",
    "To: anna@example.com, bruno@example.com,",
    "  carla@example.com, dario@example.com",
    "Subject: Primo",
    "Date: Tue, 1 Dec 2026 10:00:00 +0100",
    "",
    "Riga uno",
    "Riga due",
});

// The boundary stands on a folded continuation line, so it is found only once the header has been
// unfolded.
inline const std::string kMultipart = crlf({
    "From: Mario <mario@example.com>",
    "Subject: Allegato",
    "MIME-Version: 1.0",
    "Content-Type: multipart/mixed;",
    "\tboundary=\"XYZ\"",
    "",
    "Preambolo",
    "--XYZ",
    "Content-Type: text/plain",
    "",
    "Testo della parte",
    "",
    "--XYZ",
    "Content-Type: application/octet-stream; name=\"a.bin\"",
    "Content-Transfer-Encoding: base64",
    "",
    "AAAA",
    "--XYZ--",
});

// Has Newsgroups instead of To, and its only body is HTML.
inline const std::string kHtml = crlf({
    "From: news@example.com",
    "Newsgroups: local.test",
    "Subject: Html",
    "Content-Type: text/html",
    "",
    "<p>Ciao <b>mondo</b></p>",
});

// The names of the message files of a folder directory, ascending.
inline std::vector<std::string> folderFiles(const std::string& directory) {
    FolderDirectory listing;
    std::vector<std::string> names;
    // A failed listing gives an empty result, just like an empty folder. Entries are numbered from
    // 1.
    if (listing.list(String(directory + "/"), true) != 0) return names;
    for (int32_t n = 1; n <= listing.count(); ++n) names.push_back(listing.nameOf(n).str());
    return names;
}
