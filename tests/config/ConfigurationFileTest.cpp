/*
 * Checks how a configuration goes to Kesto.cfg and comes back: exact bytes, replacement of an old
 * file, refused headers, cut files and references between records. Most load tests go through one
 * helper that writes the bytes, loads them while message boxes are recorded, and returns the
 * result with the text shown. Damaged input is built by hand or cut from the sample file. Where a
 * test starts from a model, the encoder makes the bytes and a second configuration loads them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <unistd.h>

#include "ConfigBytes.h"
#include "config/Configuration.h"
#include "config/ConfigurationWriter.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kMagic = "Ostravelia.Kesto.Configuration";

// Loads `bytes` from a fresh Kesto.cfg; returns the message shown ("" if none).
struct Loaded {
    bool ok;
    std::string message;
};

// Also checks what holds for every load: the file is untouched and at most one box appears, an
// error box with the caption "Errore". EXPECT is used because gtest's ASSERT needs a function that
// returns void.
Loaded loadBytes(Configuration& c, const std::string& bytes, const TempDir& dir) {
    std::string path = dir.file("Kesto.cfg");
    writeFile(path, bytes);
    // Lives until the return and then sets the handler to null, not to the one before. A caller
    // with its own recording box would record nothing more after this call.
    RecordingMessageBox boxes;
    bool ok = c.loadConfiguration(path);
    EXPECT_EQ(readFile(path), bytes) << "the loader must leave the file as it is";
    EXPECT_LE(boxes.shown.size(), 1u);
    if (boxes.shown.empty()) return {ok, ""};
    EXPECT_EQ(boxes.shown[0].caption, "Errore");
    EXPECT_EQ(boxes.shown[0].flags, MB_ICONERROR);
    return {ok, boxes.shown[0].text};
}

TEST(ConfigurationFile, EmptyCurrentFileByteForByte) {
    Bytes expected;
    expected.str(kMagic).str("21");
    expected.i32(0).i32(0).i32(0);                    // providers, mailboxes, signatures
    // The reference to the received-mail folder that version 16 had is not among them, as version
    // 21 does not store it.
    for (int i = 0; i < 8; ++i) expected.str("");     // the eight name references
    expected.flag(false).i32(111).i32(111);           // chat
    expected.i32(3).i32(3).i32(3);                    // beeps
    expected.flag(false).str("").flag(false).str("").flag(false).str("");
    for (int i = 0; i < 10; ++i) expected.i32(0);     // window placement
    expected.flag(true).flag(false);                  // update all at start, custom font
    expected.byte(0).byte(0).i32(0).str("").i32(0).byte(0).i32(0);
    expected.byte(0).byte(0).byte(0).byte(0).byte(0).i32(0).i32(0);
    // Checks the hand-built bytes themselves before they serve as the measure: 4 bytes of length
    // (0x1e is 30), the 30 characters of kMagic, a length of 2 and "21" make 40. The last literal
    // is split because "\021" would be read as one octal escape.
    ASSERT_EQ(expected.data().substr(0, 40), std::string("\x1e\0\0\0", 4) + kMagic + std::string("\x02\0\0\0" "21", 6));

    TempDir dir;
    Configuration c;
    // Any value other than 21 would do; it lets the check after the save see that writing sets the
    // version to the current one.
    c.loadedVersion = 7;
    ASSERT_TRUE(c.writeConfiguration(dir.file("Kesto.cfg")));
    EXPECT_EQ(readFile(dir.file("Kesto.cfg")), expected.data());
    EXPECT_EQ(c.loadedVersion, 21);
    EXPECT_EQ(fileMode(dir.file("Kesto.cfg")), 0600u);
}

TEST(ConfigurationFile, SaveReplacesTheFileOwnerOnlyOrNotAtAll) {
    TempDir dir;
    std::string path = dir.file("Kesto.cfg");
    writeFile(path, "old");
    // Starts readable by others, so the 0600 below must come from the save and not from the old
    // file.
    chmod(path.c_str(), 0644);
    Configuration c;
    ASSERT_TRUE(c.writeConfiguration(path));
    EXPECT_EQ(fileMode(path), 0600u);
    std::string saved = readFile(path);

    // A text too long for the file fails the save before anything is touched.
    auto* s = new Signature;
    // One character more than the 65535 that a stored string may have, so encoding fails and the
    // file saved above must stay byte for byte the same.
    s->alias = "lunga";
    s->text = std::string(65536, 'x');
    c.addSignature(s);
    EXPECT_FALSE(c.writeConfiguration(path));
    EXPECT_EQ(readFile(path), saved);

    EXPECT_FALSE(c.writeConfiguration(dir.file("missing/Kesto.cfg")));
    // No temporary file is left behind.
    auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // One entry means Kesto.cfg alone, after one good save and two failed ones. Neither a
    // temporary file nor the directory "missing" may turn up.
    EXPECT_EQ(entries, 1);
}

TEST(ConfigurationFile, SaveThroughALinkKeepsTheLink) {
    TempDir dir;
    std::string real = dir.file("elsewhere.cfg");
    writeFile(real, "old");
    ASSERT_EQ(symlink(real.c_str(), dir.file("Kesto.cfg").c_str()), 0);
    Configuration c;
    // Differs from the 3 of a new configuration, so the value read back at the end shows that this
    // save reached the target.
    c.mailBeeps = 7;
    ASSERT_TRUE(c.writeConfiguration(dir.file("Kesto.cfg")));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the regular file even if the
    // link were intact.
    ASSERT_EQ(lstat(dir.file("Kesto.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    Configuration loaded;
    // Loads by the target's own path: had the save replaced the link with a file, the target would
    // still hold "old".
    ASSERT_TRUE(loaded.loadConfiguration(real));
    EXPECT_EQ(loaded.mailBeeps, 7);
}

TEST(ConfigurationFile, RefusedHeaders) {
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "Configurazione: intestazione assente."},
        {std::string("\x1e\0\0", 3), "Configurazione: intestazione assente."},
        {Bytes().str(kMagic).data(), "Configurazione: intestazione assente."},
        {Bytes().str("Ostravelia.Kesto.Configurazione").str("21").data(),
         "Configurazione: intestazione sconosciuta.."},
        {Bytes().str(kMagic).str("22").data(), "Configurazione: versione sconosciuta."},
        {Bytes().str(kMagic).str("99999999999999").data(), "Configurazione: versione sconosciuta."},
        {Bytes().str(kMagic).str("21").data(), "Configurazione: errore leggendo i provider."},
        {Bytes().str(kMagic).str("21").i32(-1).data(), "Configurazione: errore leggendo i provider."},
        // A count far beyond what the file holds ends at the first missing record.
        {Bytes().str(kMagic).str("21").i32(0x7FFFFFFF).data(), "Configurazione: errore leggendo i provider."},
        {Bytes().str(kMagic).str("21").i32(0).i32(0x7FFFFFFF).str("mb_pop").data(),
         "Configurazione: errore leggendo le caselle."},
        // A string length above 65535.
        {Bytes().str(kMagic).str("21").i32(1).i32(65536).data(), "Configurazione: errore leggendo i provider."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        TempDir dir;
        Configuration c;
        // Set beforehand to show that a refused load does not leave the earlier setting in place.
        c.customFont = true;
        Loaded result = loadBytes(c, k.bytes, dir);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, k.message);
        EXPECT_FALSE(c.customFont);
        EXPECT_FALSE(fileExists(dir.file("Kesto.cfg.21")));
    }
}

TEST(ConfigurationFile, MissingFileIsAnEmptyConfigurationButAnUnreadableOneIsNot) {
    TempDir dir;
    Configuration c;
    RecordingMessageBox boxes;
    EXPECT_TRUE(c.loadConfiguration(dir.file("Kesto.cfg")));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(c.providerCount(), 0);

    // A link that loops cannot be opened; starting empty over it would lose
    // the configuration at the next save.
    ASSERT_EQ(symlink("Kesto.cfg", dir.file("Kesto.cfg").c_str()), 0);
    // The link points to itself, so opening fails for a reason other than a missing file. That
    // must give an error and a message, where the missing file above gave success and silence.
    EXPECT_FALSE(c.loadConfiguration(dir.file("Kesto.cfg")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Configurazione: impossibile aprire il file di configurazione.");
}

// Cutting the file anywhere in a section gives that section's error; cutting
// it in the placement, the start-up option or the font keeps what was read.
TEST(ConfigurationFile, CutFilesNameTheSectionBeingRead) {
    Bytes layout;
    std::string whole = sampleFile(21, &layout);
    int checked = 0;
    // Stops before the last mark, "end", which has no section of its own and only bounds the one
    // before it.
    for (size_t i = 0; i + 1 < layout.marks.size(); ++i) {
        const Bytes::Mark& section = layout.marks[i];
        size_t end = layout.marks[i + 1].offset;
        // Cuts before the first byte, after it, and before the last. The start-up option is a
        // single byte, so its second cut falls at the start of the font; both sections have no
        // error text, and the expectation is the same.
        for (size_t cut : {section.offset, section.offset + 1, end - 1}) {
            SCOPED_TRACE(section.name + " cut at " + std::to_string(cut));
            TempDir dir;
            Configuration c;
            Loaded result = loadBytes(c, whole.substr(0, cut), dir);
            if (section.name.empty()) {
                EXPECT_TRUE(result.ok);
                EXPECT_EQ(result.message, "");
                EXPECT_EQ(c.mailboxCount(), 5);
                // The sample stores a custom font, but a font that is not complete must not be
                // switched on, even when its flag was read.
                EXPECT_FALSE(c.customFont);
            } else {
                EXPECT_FALSE(result.ok);
                EXPECT_EQ(result.message, "Configurazione: " + section.name + ".");
            }
            ++checked;
        }
    }
    // Guards against a layout with few or no marks, which would let the loop pass without testing
    // anything. The 19 sections of version 21 give 57 cuts.
    EXPECT_GT(checked, 40);
}

TEST(ConfigurationFile, FontFaceNamesUpToThirtyOneCharacters) {
    Bytes layout;
    std::string whole = sampleFile(21, &layout);
    // The font is the last section, so its mark is the last but one, just before "end".
    size_t font = layout.marks[layout.marks.size() - 2].offset;
    struct Case {
        std::string stored;
        bool accepted;
        std::string face;
    } cases[] = {
        {"", true, ""},
        {std::string(31, 'F'), true, std::string(31, 'F')},
        {std::string(32, 'F'), false, ""},
        {std::string("Arial\0", 6) + std::string(25, 'x'), true, "Arial"},
        {std::string("Arial\0", 6) + std::string(26, 'x'), false, ""},   // 32 stored characters
    };
    // The stored length decides, not the text before a zero byte: "Arial", a zero and 25 more
    // characters make 31 and load as "Arial", while one character more makes 32 and the font is
    // refused.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored.size());
        Bytes tail;
        // Replaces the whole font section, from its flag on. Height and weight come after the face
        // name, so their values also show that reading stayed in step past it.
        tail.flag(true).byte(0).byte(0).i32(0).str(k.stored).i32(-12);
        tail.byte(0).i32(0).byte(0).byte(0).byte(0).byte(0).byte(0).i32(400).i32(0);
        TempDir dir;
        Configuration c;
        Loaded result = loadBytes(c, whole.substr(0, font) + tail.data(), dir);
        // A refused font does not fail the load; it just leaves the custom font off.
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(c.customFont, k.accepted);
        if (k.accepted) {
            EXPECT_EQ(std::string(c.font.lfFaceName), k.face);
            EXPECT_EQ(c.font.lfHeight, -12);
            EXPECT_EQ(c.font.lfWeight, 400);
        }
    }
}

TEST(ConfigurationFile, MainFolderIsNeverTheSentOrOutboxFolder) {
    // With "Arrivo" the main and sent folders are the same mailbox, and the main reference is
    // dropped on loading. With "Inviata" they differ and both are kept.
    for (const char* sent : {"Arrivo", "Inviata"}) {
        Configuration c;
        auto* main = new Mailbox;
        main->setFolder("Arrivo", false);
        auto* other = new Mailbox;
        other->setFolder("Inviata", false);
        c.addMailbox(main);
        c.addMailbox(other);
        c.mainFolder = main;
        c.sentFolder = c.findMailbox(sent);
        std::string bytes;
        ASSERT_TRUE(encodeConfiguration(c, bytes));
        TempDir dir;
        Configuration loaded;
        ASSERT_TRUE(loadBytes(loaded, bytes, dir).ok);
        // The file holds names, so the loaded references point into the loaded configuration's own
        // mailboxes. They are compared with its lookups, not with the pointers of the first one.
        EXPECT_EQ(loaded.mainFolder, std::string(sent) == "Arrivo" ? nullptr : loaded.findMailbox("Arrivo"));
        EXPECT_EQ(loaded.sentFolder, loaded.findMailbox(sent));
    }
}

TEST(ConfigurationFile, StringsEndAtTheirFirstZeroByte) {
    Configuration c;
    auto* p = new Provider;
    // The explicit length, 4 + 1 + 6 = 11, takes in the zero byte and what follows; a plain
    // literal would end at "prov".
    p->setProviderName(String("prov\0hidden", 11));
    c.addProvider(p);
    c.defaultMailProvider = p;
    std::string bytes;
    ASSERT_TRUE(encodeConfiguration(c, bytes));
    TempDir dir;
    Configuration loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes, dir).ok);
    EXPECT_EQ(loaded.provider(0)->name.str(), "prov");
    // The reference is stored as a name of its own and must end at the same zero byte as the
    // provider's name, or it would find no provider.
    EXPECT_EQ(loaded.defaultMailProvider, loaded.provider(0));
}

}  // namespace
