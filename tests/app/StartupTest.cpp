// Start-up: the first run, a damaged configuration, the stored placement,
// update-all at start; the sample configuration file; the command line and
// the program's directories; the save that skips unchanged bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QWidget>
#include "app/CommandLine.h"
#include "app/ConfigurationSaver.h"
#include "app/ProgramPaths.h"
#include "config/ConfigurationWriter.h"
#include "config/SampleConfiguration.h"
#include "engine/MailboxAccess.h"
#include "tests/app/AppTestSupport.h"
#include "tests/config/ConfigBytes.h"

namespace {

// The accented letters are single Windows-1252 bytes, and the box texts are compared with these
// strings byte for byte. A hex escape takes in every hex digit after it, so it matters that a
// space follows each one here.
const char* kWelcome =
    "Benvenuto in Kesto!\n\nPer agevolare il primo utilizzo del programma \xe8 possibile partire con una "
    "configurazione\ndi esempio contenente le cartelle pi\xf9 usate, un provider ed una casella di posta da "
    "personalizzare.\n\nUtilizzare la configurazione di esempio?";
const char* kReady =
    "Kesto \xe8 pronto per essere utilizzato. Un'icona \xe8 stata aggiunta a destra nella barra delle "
    "applicazioni. Fai click per mostrare la finestra.";

// Encodes the sample as built in memory. The first-run test installs these bytes as the template
// file, and the SampleConfiguration test expects the same bytes from the installed file.
std::string sampleBytes() {
    Configuration c;
    fillSampleConfiguration(c);
    // This configuration never went through loadConfiguration, so its version is set by hand,
    // which puts it on the same footing as one read from a current file.
    c.loadedVersion = Configuration::kCurrentVersion;
    std::string bytes;
    encodeConfiguration(c, bytes);
    return bytes;
}

}  // namespace

// Each row gives the files present and the answer to the question, then the exact sequence of
// boxes and the number of mailboxes left after the start. The closing notice appears whenever the
// question was asked, even after a refusal or a failed copy.
TEST(FirstRun, OffersTheSampleOnlyWhenThereIsNoConfiguration) {
    enum Def { NoDef, GoodDef, UnreadableDef };
    struct Case {
        const char* name;
        bool cfgPresent;
        Def def;
        int answer;
        std::vector<std::string> boxes;
        int mailboxes;   // after the start
    };
    const std::vector<Case> cases = {
        {"nothing at all: no box", false, NoDef, IDNO, {}, 0},
        {"sample taken", false, GoodDef, IDYES, {kWelcome, kReady}, 5},
        {"sample refused: notice all the same", false, GoodDef, IDNO, {kWelcome, kReady}, 0},
        {"copy fails: reported, start empty", false, UnreadableDef, IDYES,
         {kWelcome, "Errore durante la copia del file.", kReady}, 0},
        {"configuration present: no question", true, GoodDef, IDYES, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppDirs dirs;
        // The single mailbox written here is the 1 expected in the last row; had the sample
        // replaced the configuration, the count would be 5.
        if (c.cfgPresent) dirs.writeConfiguration([](Configuration& config) {
            auto* m = new Mailbox;
            m->setFolder("Archivio", false);
            config.addMailbox(m);
        });
        if (c.def == GoodDef) writeBytes(dirs.program.file("Kesto.cfg.def"), sampleBytes());
        // A directory under the template's name exists but cannot be read as a file, so the copy
        // fails whatever rights the test runs with.
        if (c.def == UnreadableDef) ::mkdir(dirs.program.file("Kesto.cfg.def").c_str(), 0700);
        // The answer must be scripted before RunningApp is constructed, because the question comes
        // up during the start itself.
        ScriptedBoxes boxes;
        boxes.answer(c.answer);
        RunningApp app(dirs);
        ASSERT_TRUE(app.started);
        EXPECT_EQ(boxes.texts(), c.boxes);
        EXPECT_EQ(app.config().mailboxCount(), c.mailboxes);
        // Rows without boxes are skipped, since shown()[0] would not exist. In the others the
        // first box is the question and the last one the notice, with or without an error box
        // between them.
        if (!c.boxes.empty()) {
            EXPECT_EQ(boxes.shown()[0].caption, "Kesto");
            EXPECT_EQ(boxes.shown()[0].flags, MB_ICONQUESTION | MB_YESNO);
            EXPECT_EQ(boxes.shown().back().flags, MB_ICONINFORMATION);
        }
    }
}

TEST(FirstRun, DamagedConfigurationIsLeftInPlaceAndTheProgramEndsWithStatusOne) {
    AppDirs dirs;
    const std::string garbage = "\x05\0\0\0KESTOnot a configuration";
    writeBytes(dirs.cfg(), garbage);
    ScriptedBoxes boxes;
    initializeAppTests();
    int status;
    {
        // Application is used directly instead of RunningApp because the start is meant to fail
        // and the value returned by run() is what counts.
        Application app(dirs.programDir(), dirs.dataDir());
        status = app.run();
        EXPECT_EQ(app.mainWindow(), nullptr);
    }
    EXPECT_EQ(status, Application::kBadConfiguration);
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix; the detail after it is left open.
    EXPECT_EQ(shown[0].text.rfind("Configurazione: ", 0), 0u);
    EXPECT_EQ(shown[1].text, "Il file di configurazione non e' valido. Eliminarlo ed eseguire nuovamente il programma.");
    EXPECT_EQ(shown[1].caption, "Errore");
    EXPECT_EQ(shown[1].flags, MB_ICONERROR);
    // The user is told to delete the file himself, so the program must not have rewritten, emptied
    // or removed it.
    EXPECT_EQ(readBytes(dirs.cfg()), garbage);
}

TEST(Startup, StoredPlacementIsAppliedFromVersionElevenOn) {
    ScriptedBoxes boxes;
    {
        AppDirs dirs;
        dirs.writeConfiguration([](Configuration& c) {
            c.updateAllAtStart = false;
            c.windowPlacement.length = WindowPlacement::kAppliedLength;
            c.windowPlacement.showCmd = SW_SHOWNORMAL;
            // The rectangle holds edges, not sizes: left 100 and right 620 give a width of 520,
            // top 120 and bottom 450 a height of 330.
            c.windowPlacement.rcNormalPosition = {100, 120, 100 + 520, 120 + 330};
        });
        RunningApp app(dirs);
        ASSERT_TRUE(app.started);
        QWidget* w = app.main().widget()->window();
        // The frame may differ from the stored size by a few pixels, so widths from 512 to 528
        // pass.
        EXPECT_LE(std::abs(w->frameGeometry().width() - 520), 8);
        EXPECT_LE(std::abs(w->frameGeometry().height() - 330), 8);
        // Hidden, unless there is no notification area to bring it back from.
        EXPECT_EQ(w->isVisible(), !TaskBarIcon::isAvailable());
    }
    {
        // A file of version 10 has no placement: the template's size stays.
        AppDirs dirs;
        writeBytes(dirs.cfg(), sampleFile(10));
        RunningApp app(dirs);
        ASSERT_TRUE(app.started);
        // The version stays the one read from the file; loading does not raise it to the current
        // one.
        EXPECT_EQ(app.config().loadedVersion, 10);
        QWidget* w = app.main().widget()->window();
        // The reverse of the check above: a width between 512 and 528 fails here. If the
        // template's own width moved into that band, the test could no longer tell the two cases
        // apart.
        EXPECT_GT(std::abs(w->frameGeometry().width() - 520), 8);
    }
}

// Both passes use the same folder and messages, so the flag alone decides whether a check runs.
TEST(Startup, UpdateAllAtStartChecksTheIncludedMailboxes) {
    ScriptedBoxes boxes;
    for (bool updateAll : {true, false}) {
        SCOPED_TRACE(updateAll);
        AppDirs dirs;
        dirs.writeConfiguration([&](Configuration& c) {
            c.updateAllAtStart = updateAll;
            auto* m = new Mailbox;
            m->setFolder("Archivio", true);
            m->checkInterval = 600;
            c.addMailbox(m);
        });
        ::mkdir(dirs.data.file("Kesto.Folders").c_str(), 0700);
        ::mkdir(dirs.data.file("Kesto.Folders/Archivio").c_str(), 0700);
        for (const char* f : {"1.eml", "2.eml"})
            writeBytes(dirs.data.file(std::string("Kesto.Folders/Archivio/") + f), "Subject: x\r\n\r\ny\r\n");
        RunningApp app(dirs);
        ASSERT_TRUE(app.started);
        MailboxAccess* a = app.main().access(0);
        ASSERT_NE(a, nullptr);
        if (updateAll) {
            // The check finishes some time after the start, so both results are polled. The list
            // is waited for separately because its text may follow the count later.
            EXPECT_TRUE(spinUntil([&] { return a->lastCount() == 2; }));
            EXPECT_TRUE(spinUntil([&] { return app.main().list().getItemText(0, 1) == "2"; }));
        } else {
            // With the flag off there is no event to wait for, so the application is left to
            // settle first; a check started late would otherwise go unnoticed. A last count of -1
            // means that no check has delivered a number, unlike 0 for an empty folder.
            app.settle();
            EXPECT_EQ(app.main().runningChecks(), 0);
            EXPECT_EQ(a->lastCount(), -1);
        }
    }
}

// Ties the installed file to fillSampleConfiguration: it is loaded, encoded again and compared
// with sampleBytes(). A change to one without the other fails here.
TEST(SampleConfiguration, TheInstalledFileLoadsAsTheSample) {
    Configuration loaded;
    ASSERT_TRUE(loaded.loadConfiguration(KESTO_SAMPLE_CONFIGURATION));
    EXPECT_EQ(loaded.providerCount(), 1);
    ASSERT_NE(loaded.mainFolder, nullptr);
    EXPECT_EQ(loaded.mainFolder->name, "Posta ricevuta");
    ASSERT_NE(loaded.outboxFolder, nullptr);
    ASSERT_NE(loaded.defaultMailProvider, nullptr);
    std::string again;
    ASSERT_TRUE(encodeConfiguration(loaded, again));
    EXPECT_EQ(again, sampleBytes());
}

// The option wins over the environment value, as the row with both shows, and a path with a space
// stays one argument. An option without its value and an unknown option both give an error and
// leave the directory empty.
TEST(CommandLine, DataDirectoryOptionsAndErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        std::string dataDir;
        bool help;
        bool error;
    };
    const std::vector<Case> cases = {
        {{}, nullptr, "", false, false},
        {{}, "/srv/posta", "/srv/posta", false, false},
        {{"--data-dir", "/a b"}, "/srv/posta", "/a b", false, false},
        {{"--data-dir=/x"}, nullptr, "/x", false, false},
        {{"--user-data"}, nullptr, "/home/u/.xdg/kesto", false, false},
        {{"--help"}, nullptr, "", true, false},
        {{"--data-dir"}, nullptr, "", false, true},
        {{"--nonsense"}, nullptr, "", false, true},
    };
    for (const Case& c : cases) {
        CommandLine line = parseCommandLine(c.args, c.env, "/home/u/.xdg", "/home/u");
        EXPECT_EQ(line.dataDirectory, c.dataDir);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(!line.error.empty(), c.error);
    }
    EXPECT_EQ(userDataDirectory(nullptr, "/home/u"), "/home/u/.local/share/kesto");
    // A relative base directory counts as unset, as the XDG rules require, so the result is the
    // same as for null.
    EXPECT_EQ(userDataDirectory("relative", "/home/u"), "/home/u/.local/share/kesto");
    EXPECT_NE(helpText().find(".local/share/kesto"), std::string::npos);
}

TEST(ProgramPaths, InstalledProgramReadsFromShareAndDataDirectoryIsPrivate) {
    TempDir root;
    ::mkdir(root.file("bin").c_str(), 0755);
    // This must run before share/kesto is created: as long as that directory is absent, the
    // program's own directory is the answer.
    EXPECT_EQ(programDirectoryFor(String(root.file("bin/"))), String(root.file("bin/")));
    ::mkdir(root.file("share").c_str(), 0755);
    ::mkdir(root.file("share/kesto").c_str(), 0755);
    // Now the sibling of bin is found and preferred. The argument has no trailing slash this time,
    // yet the result still ends with one.
    EXPECT_EQ(programDirectoryFor(String(root.file("bin"))), String(root.file("share/kesto/")));

    // enterDataDirectory changes the working directory of the whole process, so the old one is
    // kept and restored below; later tests would otherwise run inside a temporary directory.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    std::string error;
    // Neither data nor data/kesto exists yet, so both levels have to be created on the way.
    ASSERT_TRUE(enterDataDirectory(root.file("data/kesto"), error)) << error;
    EXPECT_EQ(currentDirectory(), String(root.file("data/kesto/")));
    struct stat st;
    ASSERT_EQ(::stat(root.file("data/kesto").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::chdir(before), 0);
    // A plain file in the middle of the path makes creating the directory impossible, even for a
    // user with full rights.
    writeBytes(root.file("file"), "x");
    EXPECT_FALSE(enterDataDirectory(root.file("file/kesto"), error));
}

// writes() counts real writes, while save() also succeeds when it skips one. The counts run 1, 1,
// 2, 3, 4: first save, nothing changed, a changed mailbox, a new placement, a deleted file.
TEST(ConfigurationSaver, UnchangedBytesAreNotWrittenAgainUnlessTheFileWentAway) {
    TempDir dir;
    const String path(dir.file("Kesto.cfg"));
    Configuration config;
    fillSampleConfiguration(config);
    ConfigurationSaver saver;
    ASSERT_TRUE(saver.save(config, path));
    ASSERT_TRUE(saver.save(config, path));
    EXPECT_EQ(saver.writes(), 1);
    config.mailbox(0)->lastTotal = 7;
    ASSERT_TRUE(saver.save(config, path));
    EXPECT_EQ(saver.writes(), 2);
    // The placement is handed to the saver, not to the configuration, yet it counts as a change
    // and reaches the file, as the right edge of 300 read back below shows.
    WindowPlacement p;
    p.length = WindowPlacement::kAppliedLength;
    p.rcNormalPosition = {1, 2, 300, 200};
    saver.setPlacement(p);
    ASSERT_TRUE(saver.save(config, path));
    EXPECT_EQ(saver.writes(), 3);
    ::unlink(path.c_str());
    // Nothing has changed since the last save, but skipping it now would leave no file at all.
    ASSERT_TRUE(saver.save(config, path));
    EXPECT_EQ(saver.writes(), 4);
    Configuration back;
    ASSERT_TRUE(back.loadConfiguration(path));
    EXPECT_EQ(back.mailbox(0)->lastTotal, 7);
    EXPECT_EQ(back.windowPlacement.rcNormalPosition.right, 300);
}
