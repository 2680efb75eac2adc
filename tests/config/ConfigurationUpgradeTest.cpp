/*
 * Loads sample configuration files of versions 0 to 21 and checks what each becomes in memory and
 * on disk. A sample is built for a version, written into a temporary directory and loaded; then
 * the fields, the references resolved by name and the copy of the old file are compared with what
 * that version should give. The message box recorder collects what the loader would show, so a
 * test can ask for silence or for an exact text. Further cases save an upgraded file, block the
 * copy, and break a folder name inside a version 16 file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ConfigBytes.h"
#include "config/Configuration.h"
#include "tests/support/TempDir.h"

namespace {

// Every version the program wrote, loaded from the sample of that version:
// fields the version has keep their values, the others get their defaults,
// and an older file is first copied aside, owner-only.
TEST(ConfigurationUpgrade, EveryVersionLoadsWithItsDefaults) {
    // 21 is the current version and the only one loaded without a copy. A new format version moves
    // this bound, the v < 21 branch below and the other expectations that name 21.
    for (int v = 0; v <= 21; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        TempDir dir;
        std::string path = dir.file("Kesto.cfg");
        std::string original = sampleFile(v);
        writeFile(path, original);
        Configuration c;
        RecordingMessageBox boxes;
        ASSERT_TRUE(c.loadConfiguration(path)) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(c.loadedVersion, v);
        // Loading upgrades only the object in memory; the file keeps its old bytes until
        // writeConfiguration is called.
        EXPECT_EQ(readFile(path), original);
        std::string copy = path + "." + std::to_string(v);
        if (v < 21) {
            EXPECT_EQ(readFile(copy), original);
            EXPECT_EQ(fileMode(copy), 0600u);
        } else {
            EXPECT_FALSE(fileExists(copy));
        }

        // The counts are asserted rather than expected because the entries fetched next by index
        // are dereferenced throughout the rest of the loop.
        ASSERT_EQ(c.providerCount(), 1);
        ASSERT_EQ(c.mailboxCount(), 5);
        ASSERT_EQ(c.signatureCount(), 1);
        Provider* p = c.provider(0);
        Mailbox* pop = c.findMailbox("Posta");
        Mailbox* news = c.findMailbox("it.comp.lang");
        Mailbox* arrivo = c.findMailbox("Arrivo");
        Mailbox* cestino = c.findMailbox("Cestino");
        Signature* mario = c.signature(0);

        EXPECT_EQ(p->smtp.host.str(), "smtp.prov.it");
        // Read v >= 7 as "stored since version 7": version 6 gives the default, false with an
        // empty password, and version 7 gives the sample's true and "segreto".
        EXPECT_EQ(p->smtp.authenticate, v >= 7);
        EXPECT_EQ(p->smtp.password.str(), v >= 7 ? "segreto" : "");
        EXPECT_EQ(pop->provider, p);
        EXPECT_EQ(news->provider, p);   // "PROV.IT" in the file
        EXPECT_EQ(arrivo->provider, nullptr);
        EXPECT_EQ(pop->password.str(), "pw1");
        EXPECT_EQ(pop->lastTotal, v >= 3 ? 5 : -1);
        EXPECT_EQ(pop->newCount(), v >= 3 ? 2 : 0);
        // The default depends on the mailbox: before version 12 it is true for Posta and false for
        // Arrivo. The sample stores the opposite for both, so a loader that ignored the stored
        // flag would fail here.
        EXPECT_EQ(pop->includeInUpdateAll, v < 12);
        EXPECT_EQ(arrivo->includeInUpdateAll, v >= 12);
        EXPECT_EQ(pop->active, v < 12);
        EXPECT_EQ(pop->downloadToFolder, v >= 16);
        EXPECT_EQ(pop->deleteFromServer, v < 17);
        EXPECT_EQ(news->deleteFromServer, false);
        EXPECT_EQ(pop->destinationFolder.str(), v >= 16 ? "Arrivo" : "");
        EXPECT_EQ(arrivo->receivesDownloads, v >= 16);
        EXPECT_EQ(news->destinationFolder.str(), "");
        EXPECT_EQ(pop->maxMessageSize, v >= 21 ? 1000 : 65536);
        EXPECT_EQ(news->maxMessageSize, 0);
        EXPECT_EQ(mario->autoSignature, v >= 18);
        EXPECT_EQ(mario->text.str(), v >= 18 ? "Ciao\r\nMario" : "");

        EXPECT_EQ(c.defaultMailSignature, mario);   // "MARIO" in the file
        EXPECT_EQ(c.defaultNewsSignature, v >= 4 ? mario : nullptr);
        EXPECT_EQ(c.defaultMailProvider, p);       // the first provider before version 2
        EXPECT_EQ(c.defaultNewsProvider, v >= 15 ? nullptr : p);
        EXPECT_EQ(c.mainFolder, v >= 10 ? arrivo : nullptr);
        EXPECT_EQ(c.sentFolder, v >= 10 ? c.findMailbox("Inviata") : nullptr);
        EXPECT_EQ(c.outboxFolder, nullptr);         // "Nessuna" names no mailbox
        EXPECT_EQ(c.trashFolder, v >= 20 ? cestino : nullptr);
        EXPECT_EQ(c.chat.enabled, v >= 5);
        EXPECT_EQ(c.chat.receivePort, v >= 5 ? 2000 : 111);
        EXPECT_EQ(c.chat.sendPort, v >= 5 ? 2001 : 111);
        EXPECT_EQ(c.mailBeeps, v >= 5 ? 4 : 3);
        // Before version 6 the news and chat beeps follow the mail beeps, whatever their source:
        // version 5 gives 4 from the file for all three, version 4 gives the default 3.
        EXPECT_EQ(c.newsBeeps, v >= 6 ? 5 : c.mailBeeps);
        EXPECT_EQ(c.chatBeeps, v >= 6 ? 6 : c.mailBeeps);
        EXPECT_EQ(c.runOnMail, v >= 8);
        EXPECT_EQ(c.chatRunFile.str(), v >= 8 ? "chat.wav" : "");
        EXPECT_EQ(c.windowPlacement.length, v >= 11 ? 44u : 0u);
        EXPECT_EQ(c.windowPlacement.rcNormalPosition.bottom, v >= 11 ? 400 : 0);
        EXPECT_EQ(c.windowPlacement.rcNormalPosition.top, v >= 11 ? 50 : 0);
        EXPECT_EQ(c.windowPlacement.ptMaxPosition.x, v >= 11 ? 10 : 0);
        EXPECT_EQ(c.windowPlacement.showCmd, v >= 11 ? 1u : 0u);
        EXPECT_EQ(c.updateAllAtStart, v < 13);
        EXPECT_EQ(c.customFont, v >= 19);
        EXPECT_EQ(std::string(c.font.lfFaceName), v >= 19 ? "Tahoma" : "");
        EXPECT_EQ(c.font.lfWeight, v >= 19 ? 700 : 0);
        EXPECT_EQ(c.font.lfPitchAndFamily, v >= 19 ? 34 : 0);
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST(ConfigurationUpgrade, SavingAnUpgradedFileWritesTheCurrentVersion) {
    TempDir dir;
    std::string path = dir.file("Kesto.cfg");
    writeFile(path, sampleFile(20));
    Configuration c;
    ASSERT_TRUE(c.loadConfiguration(path));
    ASSERT_TRUE(c.writeConfiguration(path));
    // Saving also moves loadedVersion of the same object from 20 to 21.
    EXPECT_EQ(c.loadedVersion, 21);
    EXPECT_EQ(readFile(path + ".20"), sampleFile(20));

    Configuration again;
    ASSERT_TRUE(again.loadConfiguration(path));
    EXPECT_EQ(again.loadedVersion, 21);
    // The version 20 file has no such field, so the default 65536 was filled in on loading,
    // written out by the save, and is now read back as a stored value.
    EXPECT_EQ(again.findMailbox("Posta")->maxMessageSize, 65536);
    EXPECT_EQ(again.trashFolder, again.findMailbox("Cestino"));
    EXPECT_FALSE(fileExists(path + ".21"));
}

TEST(ConfigurationUpgrade, ACopyThatCannotBeMadeRefusesTheFile) {
    TempDir dir;
    std::string path = dir.file("Kesto.cfg");
    writeFile(path, sampleFile(20));
    // A directory where the copy should go makes the copy fail.
    ASSERT_EQ(mkdir((path + ".20").c_str(), 0700), 0);
    // An entry inside keeps the directory from being removed as an empty one to make room for the
    // copy.
    ASSERT_EQ(mkdir((path + ".20/x").c_str(), 0700), 0);
    Configuration c;
    RecordingMessageBox boxes;
    EXPECT_FALSE(c.loadConfiguration(path));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Configurazione: impossibile copiare il file di configurazione.");
    // The refusal must leave the user's only configuration file as it was.
    EXPECT_EQ(readFile(path), sampleFile(20));
}

}  // namespace

namespace {

TEST(ConfigurationUpgrade, Version16ReceivedFolderThatNamesNoMailbox) {
    Bytes layout;
    std::string bytes = sampleFile(16, &layout);
    size_t at = 0;
    // The marks record where each named field starts in the sample. There is no break, so if
    // several fields share the name, the last one is used.
    for (const Bytes::Mark& m : layout.marks)
        if (m.name == "errore leggendo cartella posta ricevuta") at = m.offset;
    // The text starts four bytes after the mark, behind its length. If no mark matched, at is
    // still 0 and this check stops the test before wrong bytes are overwritten.
    ASSERT_EQ(bytes.substr(at + 4, 6), "arrivo");
    // The replacement also has six letters, so the stored length stays right and nothing after it
    // shifts.
    bytes.replace(at + 4, 6, "nessun");
    TempDir dir;
    writeFile(dir.file("Kesto.cfg"), bytes);
    Configuration c;
    ASSERT_TRUE(c.loadConfiguration(dir.file("Kesto.cfg")));
    Mailbox* pop = c.findMailbox("Posta");
    EXPECT_TRUE(pop->downloadToFolder);
    EXPECT_EQ(pop->destinationFolder.str(), "");
    // Changing the name alone leaves every mailbox unflagged, while the untouched version 16
    // sample flags Arrivo: the flag follows from finding the named folder.
    for (int i = 0; i < c.mailboxCount(); ++i) EXPECT_FALSE(c.mailbox(i)->receivesDownloads);
}

}  // namespace
