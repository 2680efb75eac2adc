/*
 * Writes synthetic mail messages and random files to disk, driven by a seeded std::mt19937 so that
 * equal arguments give equal content. A message is built top to bottom through one Out, which
 * counts its bytes: headers(), any further header lines, a blank line, then the bodies. Words,
 * line counts and attachment bytes share one generator per call, so adding or reordering a single
 * draw changes everything after it.
 */
#include "BenchCorpus.h"

#include <cstdio>
#include <random>
#include "mail/Base64.h"
#include "mail/QuotedPrintable.h"

namespace {

class Out {
public:
    // Check ok() before writing, since put() hands file_ to fwrite without a test. Binary mode
    // keeps the CR LF from line() as written.
    explicit Out(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~Out() { if (file_) std::fclose(file_); }
    bool ok() const { return file_ != nullptr; }
    void line(const std::string& text) { put(text); put("\r\n"); }
    void put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), file_); bytes += text.size(); }
    uint64_t bytes = 0;
private:
    std::FILE* file_;
};

struct Words {
    std::mt19937 random;
    explicit Words(uint32_t seed) : random(seed) {}
    // Draws the word count first, from 1 to maximum, then once per word. maximum must be above
    // zero because it is the divisor. The accented words are single ISO-8859-1 bytes.
    std::string line(int maximum) {
        static const char* words[] = {"ciao", "caff\xe8", "posta", "messaggio", "allegato", "perch\xe9", "domani",
                                      "sar\xe0", "the", "quick", "brown", "fox", "server", "cartella", "citt\xe0"};
        std::string s;
        int n = 1 + int(random() % unsigned(maximum));
        for (int i = 0; i < n; ++i) {
            if (i) s += ' ';
            // 15 is the length of words[]; change both together.
            s += words[random() % 15];
        }
        return s;
    }
};

// Leaves out the blank line that closes a header block, so callers can still add
// Content-Transfer-Encoding or a folded boundary.
void headers(Out& out, Words& w, int n, const std::string& type) {
    out.line("Return-Path: <sender" + std::to_string(n) + "@example.org>");
    out.line("Received: from mx.example.org by pop.example.org; Thu, 01 Mar 2001 14:05:10 +0100");
    out.line("From: =?iso-8859-1?Q?Jos=E9_Sender?= <sender" + std::to_string(n) + "@example.org>");
    out.line("To: Anna <anna@example.org>, luca@example.org,");
    out.line(" mario@example.it");
    out.line("Subject: =?iso-8859-1?Q?" + std::string("Messaggio_n=B0_") + std::to_string(n) + "?= " + w.line(5));
    out.line("Date: Thu, 01 Mar 2001 14:05:09 +0100");
    out.line("Message-ID: <" + std::to_string(n) + ".bench@example.org>");
    out.line("MIME-Version: 1.0");
    out.line("Content-Type: " + type);
}

void plainText(Out& out, Words& w, int lines) {
    for (int i = 0; i < lines; ++i) out.line(w.line(12));
}

void qpText(Out& out, Words& w, int lines) {
    // Each line is encoded by itself and Out adds the CR LF, so line ends are never encoded.
    // Twenty words can reach 20 * 9 + 19 = 199 characters, past the 76 that quoted-printable
    // allows, hence the split.
    for (int i = 0; i < lines; ++i)
        for (const String& piece : splitQuotedPrintable(encodeQuotedPrintable(w.line(20)).view())) out.line(piece.str());
}

// 57 bytes are 19 groups of three and make 76 base64 characters, the MIME line limit, so only the
// last line can be shorter or padded. For 100 bytes the lines take 57 and 43 bytes, giving 76 and
// 60 characters.
void base64Body(Out& out, std::mt19937& random, uint64_t bytes) {
    unsigned char block[57];
    String line;
    for (uint64_t done = 0; done < bytes; done += 57) {
        size_t n = bytes - done < 57 ? size_t(bytes - done) : 57;
        for (size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(random());
        line.clear();
        appendBase64(line, block, n);
        out.line(line.str());
    }
}

}  // namespace

// Stops after the message that reaches totalBytes, so the corpus can overshoot by part of one
// message. The directory must exist, since fopen does not create it; the first file that fails to
// open ends the run with the paths gathered so far.
std::vector<std::string> generateCorpus(const std::string& directory, uint64_t totalBytes, uint32_t seed,
                                        CorpusMix mix) {
    const bool attachments = mix == CorpusMix::WithAttachments;
    std::vector<std::string> paths;
    Words w(seed);
    std::mt19937& random = w.random;
    uint64_t total = 0;
    for (int n = 0; total < totalBytes; ++n) {
        std::string path = directory + "/" + std::to_string(n) + ".eml";
        Out out(path);
        if (!out.ok()) break;
        // Without attachments: plain, quoted-printable and the alternative in turn.
        static const int kTextKinds[] = {0, 1, 3};
        // With attachments, n = 0 to 3 gives cases 0, 1, 2, 3; without, it gives 0, 1, 3, 0, so
        // case 2 is never reached.
        switch (attachments ? n % 4 : kTextKinds[n % 3]) {
        case 0:   // plain text
            headers(out, w, n, "text/plain; charset=iso-8859-1");
            out.line("Content-Transfer-Encoding: 8bit");
            out.line("");
            plainText(out, w, 200 + int(random() % 800));
            break;
        case 1:   // quoted-printable text
            headers(out, w, n, "text/plain; charset=iso-8859-1");
            out.line("Content-Transfer-Encoding: quoted-printable");
            out.line("");
            qpText(out, w, 200 + int(random() % 800));
            break;
        case 2: { // text and a base64 attachment
            headers(out, w, n, "multipart/mixed;");
            out.line("\tboundary=\"----=_Part_" + std::to_string(n) + "\"");
            out.line("");
            out.line("This is a multi-part message in MIME format.");
            out.line("");
            // A delimiter is two dashes plus the boundary, hence six dashes here against four in
            // the header.
            out.line("------=_Part_" + std::to_string(n));
            out.line("Content-Type: text/plain; charset=iso-8859-1");
            out.line("Content-Transfer-Encoding: quoted-printable");
            out.line("");
            qpText(out, w, 50);
            // The line end before a delimiter belongs to the delimiter, so this empty line leaves
            // the text its own final CR LF.
            out.line("");
            out.line("------=_Part_" + std::to_string(n));
            out.line("Content-Type: application/octet-stream;");
            out.line("\tname=\"dati" + std::to_string(n) + ".bin\"");
            out.line("Content-Transfer-Encoding: base64");
            out.line("Content-Disposition: attachment;");
            out.line("\tfilename=\"dati" + std::to_string(n) + ".bin\"");
            out.line("");
            base64Body(out, random, 20000 + random() % 800000);
            out.line("");
            out.line("------=_Part_" + std::to_string(n) + "--");
            break;
        }
        default: { // alternative inside mixed, with an attachment
            std::string outer = "outer_" + std::to_string(n), inner = "inner_" + std::to_string(n);
            headers(out, w, n, "multipart/mixed; boundary=\"" + outer + "\"");
            out.line("");
            out.line("--" + outer);
            out.line("Content-Type: multipart/alternative; boundary=\"" + inner + "\"");
            out.line("");
            out.line("--" + inner);
            out.line("Content-Type: text/plain; charset=iso-8859-1");
            out.line("Content-Transfer-Encoding: quoted-printable");
            out.line("");
            qpText(out, w, 100);
            out.line("--" + inner);
            out.line("Content-Type: text/html; charset=iso-8859-1");
            out.line("Content-Transfer-Encoding: quoted-printable");
            out.line("");
            for (int i = 0; i < 100; ++i)
                for (const String& piece :
                     splitQuotedPrintable(encodeQuotedPrintable("<p>" + w.line(20) + "</p>").view()))
                    out.line(piece.str());
            out.line("--" + inner + "--");
            out.line("");
            // Text-only messages keep the mixed wrapper, with the alternative as its only part.
            if (attachments) {
                out.line("--" + outer);
                out.line("Content-Type: image/jpeg; name=\"foto.jpg\"");
                out.line("Content-Transfer-Encoding: base64");
                out.line("");
                base64Body(out, random, 10000 + random() % 400000);
            }
            out.line("--" + outer + "--");
            break;
        }
        }
        total += out.bytes;
        paths.push_back(path);
    }
    return paths;
}

bool generateBigMessage(const std::string& path, uint64_t bytes, uint32_t seed) {
    Out out(path);
    if (!out.ok()) return false;
    Words w(seed);
    headers(out, w, 0, "multipart/mixed; boundary=\"big\"");
    out.line("");
    out.line("--big");
    out.line("Content-Type: text/plain");
    out.line("");
    plainText(out, w, 100);
    out.line("--big");
    out.line("Content-Type: application/octet-stream; name=\"big.bin\"");
    out.line("Content-Transfer-Encoding: base64");
    out.line("");
    // Base64 turns 3 bytes into 4, so a request for 500 MB takes 375 MB of raw data and gains
    // about 13 MB of line ends. Dividing first makes the size a multiple of 3, so the body ends
    // without padding.
    base64Body(out, w.random, bytes / 4 * 3);
    out.line("--big--");
    return true;
}

bool generateRandomFile(const std::string& path, uint64_t bytes, uint32_t seed) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::mt19937 random(seed);
    std::vector<uint32_t> block(1 << 14);
    for (uint64_t done = 0; done < bytes;) {
        for (auto& v : block) v = random();
        // The last block is cut to fit: 100000 bytes go out as 65536 and 34464.
        size_t n = std::min<uint64_t>(bytes - done, block.size() * 4);
        std::fwrite(block.data(), 1, n, file);
        done += n;
    }
    return std::fclose(file) == 0;
}
