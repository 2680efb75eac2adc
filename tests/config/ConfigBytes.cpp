/*
 * Builds the byte images that the configuration and address-book tests load or compare with, and
 * moves them to and from disk. An integer is stored as 32 bits, a string as such a length followed
 * by its bytes, a flag as one byte. The sample file is put together field by field in file order,
 * with later fields written from a given version on, and the offset of each section is noted so
 * that a test can cut the file at a known place.
 */
#include "ConfigBytes.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/PasswordScrambler.h"
#include "config/ScrambleKey.h"

// Writes the low byte first whatever the byte order of the machine: 5 becomes 05 00 00 00. The
// cast to unsigned makes -1 come out as four FF bytes.
Bytes& Bytes::i32(int32_t value) {
    auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) byte(static_cast<uint8_t>(u >> shift));
    return *this;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that cannot be opened gives an empty string, the same as an empty file; fileExists
    // tells the two apart.
    all << in.rdbuf();
    return all.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

unsigned fileMode(const std::string& path) {
    struct stat st;
    // A failed stat gives 0, which looks like a file with no permission bits. Links are followed,
    // so the mode is that of the target.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

namespace {

std::string scrambled(const char* clear) { return scramblePassword(String(clear), kBuiltInScrambleKey).str(); }

// Files before version 7 hold no login for a server. From 7 on the first flag is derived from the
// user: "mario" writes 1, an empty user writes 0, and the user and scrambled password follow in
// both cases.
void server(Bytes& b, int v, bool active, const char* host, int32_t port, const char* user, const char* password) {
    b.flag(active).str(host).i32(port);
    if (v >= 7) b.flag(*user != 0).str(user).str(scrambled(password));
}

struct SampleMailbox {
    const char* kind;
    const char* name;
    const char* provider;
    int32_t interval;
    const char* user;
    const char* password;
    bool download;
    const char* destination;
};

const SampleMailbox kMailboxes[] = {
    {"mb_pop", "Posta", "prov.it", 600, "mario", "pw1", true, "Arrivo"},
    {"mb_nntp", "it.comp.lang", "PROV.IT", 0, "it.comp.lang", "", false, ""},
    {"mb_folder", "Arrivo", "", 0, "", "", false, ""},
    {"mb_folder", "Inviata", "", 0, "", "", false, ""},
    {"mb_folder", "Cestino", "", 0, "", "", false, ""},
};

}  // namespace

std::string sampleFile(int v, Bytes* layout) {
    Bytes b;
    // Version 1 has the text "1.0" alone, later ones the long name and then the number as text.
    // For 0 nothing is written, and the file starts with the providers.
    if (v == 1) b.str("1.0");
    else if (v > 1) b.str("Ostravelia.Kesto.Configuration").str(std::to_string(v));

    b.mark("errore leggendo i provider");
    b.i32(1).str("provider").str("prov.it");
    server(b, v, true, "pop.prov.it", 110, "", "");
    server(b, v, true, "smtp.prov.it", 25, "mario", "segreto");
    server(b, v, false, "", 119, "", "");

    b.mark("errore leggendo le caselle");
    // Must equal the number of rows in kMailboxes, as the loop below writes one record for each
    // row.
    b.i32(5);
    for (const SampleMailbox& m : kMailboxes) {
        bool folder = std::string_view(m.kind) == "mb_folder";
        b.str(m.kind).str(m.name).str(m.provider).i32(m.interval).str(m.user).str(scrambled(m.password));
        if (v >= 3) b.i32(folder ? -1 : 5).i32(folder ? 0 : 2);
        if (v >= 12) b.flag(folder).flag(folder);   // the opposite of the defaults of older files
        if (v >= 16) b.flag(m.download);
        if (v >= 17) b.flag(false).str(m.destination).flag(std::string_view(m.name) == "Arrivo");
        if (v >= 21) b.i32(std::string_view(m.kind) == "mb_pop" ? 1000 : 0);
    }

    b.mark("errore leggendo le firme");
    b.i32(1).str("Mario").str("Mario Rossi").str("mario@prov.it");
    if (v >= 18) b.flag(true).str("Ciao\r\nMario");

    b.mark("errore leggendo firma per la posta");
    // References are stored as names. This one differs in case from the signature "Mario" just
    // written, so it resolves only if the lookup ignores case.
    b.str("MARIO");
    if (v >= 4) { b.mark("errore leggendo firma per le news"); b.str("Mario"); }
    if (v >= 2) { b.mark("errore leggendo provider principale posta"); b.str("prov.it"); }
    if (v >= 15) { b.mark("errore leggendo provider principale news"); b.str(""); }
    if (v >= 10) {
        b.mark("errore leggendo cartella principale");
        b.str("Arrivo");
        b.mark("errore leggendo cartella posta inviata");
        b.str("Inviata");
    }
    if (v >= 14) { b.mark("errore leggendo cartella posta in uscita"); b.str("Nessuna"); }
    // The one field tied to a single version: files of 17 and later leave it out again, so the
    // test is for equality.
    if (v == 16) { b.mark("errore leggendo cartella posta ricevuta"); b.str("arrivo"); }
    if (v >= 20) { b.mark("errore leggendo cestino"); b.str("Cestino"); }
    if (v >= 5) {
        b.mark("errore leggendo chat");
        b.flag(true).i32(2000).i32(2001);
        b.mark("errore leggendo numero di beep per la posta");
        b.i32(4);
    }
    if (v >= 6) {
        b.mark("errore leggendo numero di beep per i newsgroup");
        b.i32(5);
        b.mark("errore leggendo numero di beep per il chat");
        b.i32(6);
    }
    if (v >= 8) {
        b.mark("errore leggendo uno dei file da eseguire in caso di arrivo messaggi");
        b.flag(true).str("posta.wav").flag(false).str("").flag(true).str("chat.wav");
    }
    if (v >= 11) {
        b.mark("");
        for (int32_t x : {2, 10, 20, -1, -2, 400, 100, 700, 50, 1}) b.i32(x);
    }
    if (v >= 13) { b.mark(""); b.flag(false); }
    if (v >= 19) {
        b.mark("");
        b.flag(true);
        // charset, clip, escapement, face, height, italic, orientation, out,
        // pitch, quality, strike-out, underline, weight, width
        b.byte(0).byte(2).i32(0).str("Tahoma").i32(-11).byte(1).i32(0).byte(3).byte(34).byte(1).byte(0).byte(1)
            .i32(700).i32(0);
    }
    // Closes the last section: its offset is the total size, which lets a test take the end of a
    // section from the mark after it.
    b.mark("end");
    if (layout) *layout = b;
    return b.data();
}
