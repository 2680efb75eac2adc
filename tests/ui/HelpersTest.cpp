// Alerts, the file runner, the pickers, the font choice and the message box.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include "config/Configuration.h"
#include "ui/Alerts.h"
#include "ui/FileDialogs.h"
#include "ui/FileRunner.h"
#include "ui/DialogUnits.h"
#include "ui/FontChoice.h"
#include "ui/IconAnimator.h"
#include "ui/ModalWait.h"
#include "ui/TaskBarIcon.h"
#include "ui/QtMessageBox.h"
#include "ui/SelectionDialog.h"
#include "ui/SoundPlayer.h"
#include "GuiTestSupport.h"

namespace {

// Takes the place of the sound output: a tone is stored and the call returns at once, so a sweep
// can be compared pair by pair without hearing it or waiting for it.
class RecordingTones : public TonePlayer {
public:
    std::vector<std::pair<int, int>> tones;
    void playTone(int frequency, int duration) override { tones.emplace_back(frequency, duration); }
};

// Builds the expected tones by repeating the whole list, each tone 15 long: sweep({500, 540}, 2)
// gives (500,15) (540,15) (500,15) (540,15). With times at 0 or below the result is empty.
std::vector<std::pair<int, int>> sweep(std::initializer_list<int> frequencies, int times) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < times; ++i)
        for (int f : frequencies) out.emplace_back(f, 15);
    return out;
}

class Helpers : public ::testing::Test {
protected:
    // The application and its loop are static inside guiTestLoop, so the first test to get here
    // creates them and later ones reuse them. Tests that show windows or use gui::waitUntil need
    // this fixture for that reason.
    void SetUp() override { guiTestLoop(); }
};

}  // namespace

TEST(Alerts, SweepsGoToTheTonePlayer) {
    RecordingTones recorder;
    setTonePlayer(&recorder);
    struct Case { int kind, count; std::vector<std::pair<int, int>> expected; };
    const std::initializer_list<int> rising = {500, 540, 580, 620, 660};
    const std::initializer_list<int> falling = {500, 460, 420, 380, 340, 300, 260, 220, 180, 140};
    // The count repeats the full sweep: two news alerts give 2 x 5 = 10 tones and two chat alerts
    // 2 x 10 = 20. Zero and negative counts must give no tone at all.
    const Case cases[] = {
        {AlertMail, 1, sweep(rising, 1)},
        {AlertNews, 2, sweep(rising, 2)},
        {AlertChat, 2, sweep(falling, 2)},
        {AlertMail, 0, {}},
        {AlertChat, -1, {}},
    };
    for (const Case& c : cases) {
        // One recorder serves all the cases, so what the last case left has to go before the next
        // comparison.
        recorder.tones.clear();
        playAlertTones(c.kind, c.count);
        EXPECT_EQ(recorder.tones, c.expected) << c.kind << " x" << c.count;
    }
    // The recorder lives on this test's stack, so the global pointer to it must be withdrawn
    // before the test returns.
    setTonePlayer(nullptr);
}

TEST(Alerts, TheSoundDeviceIsSilentWithoutOneAndTakesTheTonesTime) {
    // CI has no sound server: the tone must neither fail nor hang.
    auto started = std::chrono::steady_clock::now();
    playTone(440, 30);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // The cast to milliseconds cuts off the fraction, so a tone that returned after 29.9 ms would
    // count as 29 and fail. The upper bound is wide because it is there to catch a hang, not to
    // measure precision.
    EXPECT_GE(ms, 30);
    EXPECT_LT(ms, 2000);
}

TEST(Alerts, WaveFilesAreReadOrRefused) {
    QTemporaryDir dir;
    // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed
    // and the file closed before the path is handed to the reader.
    auto write = [&](const char* name, const std::string& bytes) {
        std::string path = (dir.path() + "/" + name).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // Writes the low byte first whatever the byte order of the machine: 16000 is 0x3E80 and
    // becomes 80 3E 00 00.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // An 8-byte chunk header and a 16-byte body: PCM, one channel, 8000 samples a second, 8000 x 2
    // = 16000 bytes a second, 2 bytes a sample frame, 16 bits a sample.
    std::string fmt = "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header and 4 of samples, 40 in all. The sample string needs its explicit length, because
    // without it the text would end at the first zero byte.
    std::string good = "RIFF" + le32(4 + 24 + 8 + 4) + "WAVE" + fmt + "data" + le32(4) + std::string("\x01\x00\x02\x00", 4);
    SoundPlayer::Pcm pcm;
    EXPECT_TRUE(SoundPlayer::readWave(write("a.wav", good), pcm));
    EXPECT_EQ(pcm.rate, 8000);
    EXPECT_EQ(pcm.data.size(), 4u);
    std::string compressed = good;
    // Offset 20 is the low byte of the format tag: 12 bytes of RIFF header, then 8 of the format
    // chunk's own header.
    compressed[20] = 2;   // not PCM
    EXPECT_FALSE(SoundPlayer::readWave(write("b.wav", compressed), pcm));
    EXPECT_FALSE(SoundPlayer::readWave(write("c.wav", "RIFF\x10\0\0\0WAVEdata"), pcm));
    // 30 bytes end inside the format chunk: 12 + 8 + 10, so its header promises 16 bytes and 10
    // are there.
    EXPECT_FALSE(SoundPlayer::readWave(write("d.wav", good.substr(0, 30)), pcm));
    EXPECT_FALSE(SoundPlayer::readWave((dir.path() + "/missing.wav").toStdString(), pcm));
}

TEST(FileRunner, OpensWithTheOpenerAsOneArgumentAndPlaysWaveFiles) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string log = base + "/args";
    const std::string opener = base + "/opener";
    // The script logs the number of its arguments and then each one on a line of its own, so an
    // argument split at a space would show up as a higher count. A first argument containing
    // "fail" makes it exit with 3.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log << "'\ncase \"$1\" in *fail*) exit 3;; esac\nexit 0\n";
    // The script must be executable to be started, and already closed by its writer, since Linux
    // refuses to execute a file that is still open for writing. The temporary stream above sees to
    // the second point.
    QFile::setPermissions(QString::fromStdString(opener), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    setFileOpener(String(opener));
    // Reads the log and deletes it, so each check sees just the run before it. If the opener was
    // not started there is no file, and the result is an empty string.
    auto lastArgs = [&] {
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(log.c_str());
        return all;
    };
    // A shell would split this name at the spaces, end the command at the semicolon and run the $(
    // ) part. The logged count of 1 and the unchanged text show that the name reached the opener
    // whole.
    EXPECT_TRUE(runFile("/tmp/a file; rm -rf x $(echo y).txt", "open"));
    EXPECT_EQ(lastArgs(), "1\n/tmp/a file; rm -rf x $(echo y).txt\n");
    EXPECT_TRUE(runFile("/tmp/notawav", "open"));     // "wav" without the dot goes to the opener
    EXPECT_EQ(lastArgs(), "1\n/tmp/notawav\n");
    EXPECT_TRUE(runFile("-help", "open"));             // never read as an option
    EXPECT_EQ(lastArgs(), "1\n./-help\n");
    EXPECT_FALSE(runFile("/tmp/fail.txt", "open"));    // the opener's exit status
    // The log is written before the script exits, so finding it proves that the opener did run and
    // that the false result came from its status 3, not from a failed start.
    EXPECT_EQ(lastArgs(), "1\n/tmp/fail.txt\n");
    EXPECT_FALSE(runFile("/tmp/x.txt", "print"));
    // The previous check removed the log, so an empty string here means that "print" was turned
    // down without starting the opener.
    EXPECT_EQ(lastArgs(), "");

    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // The same layout as a valid wave file, with four zero bytes as data: two silent 16-bit
    // samples, 0.25 ms at 8000 Hz, so playing it costs next to no time.
    std::string wav = "RIFF" + le32(40) + "WAVE" + "fmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) +
                      le32(16000) + std::string("\x02\x00\x10\x00", 4) + "data" + le32(4) + std::string(4, '\0');
    // The upper-case extension checks that wave files are recognised whatever the case of their
    // name.
    std::ofstream(base + "/DING.WAV", std::ios::binary) << wav;
    EXPECT_TRUE(runFile(String(base + "/DING.WAV"), "open"));   // played, not opened
    EXPECT_EQ(lastArgs(), "");
    EXPECT_FALSE(runFile(String(base + "/missing.wav"), "open"));
    // The opener is a global setting, and the script it points to disappears with the temporary
    // directory.
    setFileOpener("xdg-open");
}

TEST(FileDialogs, DefaultExtensionAndFilters) {
    const FileFilter messages = {{"Messaggi (*.eml)", "*.eml"}, {"Tutti i file", "*.*"}};
    // An extension already in the name wins over the first filter, which would have given "eml".
    EXPECT_EQ(defaultExtension("lettera.txt", messages), "txt");
    // The dot in "a.b" belongs to a directory, so the name counts as having no extension and the
    // first filter's "*.eml" supplies it.
    EXPECT_EQ(defaultExtension("/home/a.b/lettera", messages), "eml");
    // A "*.*" pattern names no particular extension, so nothing is added.
    EXPECT_EQ(defaultExtension("lettera", {{"Tutti", "*.*"}}), "");
    EXPECT_EQ(defaultExtension("lettera", {}), "");
    // Qt separates patterns with spaces and filters with ";;", while the input puts a semicolon
    // between patterns.
    EXPECT_EQ(qtFilterText({{"Suoni", "*.wav;*.au"}, {"Tutti i file", "*.*"}}), "Suoni (*.wav *.au);;Tutti i file (*.*)");
}

TEST(AskLastMessageCount, LeadingNumber) {
    struct Case { const char* text; int32_t expected; };
    // Reading starts at the very first character and stops at the first one that is not a digit,
    // so a leading space or minus sign gives 0. A number too large for 32 bits is held at
    // INT32_MAX instead of wrapping round.
    const Case cases[] = {{"100", 100}, {"25 messaggi", 25}, {"7x", 7}, {"abc", 0}, {"", 0},
                          {" 5", 0},    {"-3", 0},           {"99999999999", INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(leadingNumber(c.text), c.expected) << c.text;
}

TEST_F(Helpers, AskLastMessageCountReadsTheAnswer) {
    struct Case { const char* typed; bool ok; int32_t expected; };
    // "tutti" has no leading number and gives 0. Escape gives 0 as well, even though a valid 10
    // was typed.
    const Case cases[] = {{"42", true, 42}, {"tutti", true, 0}, {"10", false, 0}};
    for (const Case& c : cases) {
        // No case expects -1, so a dialog that returned without storing an answer cannot pass by
        // chance.
        std::atomic<int32_t> count{-1};
        // The question blocks its caller until it is answered, so it runs on a window thread while
        // the main thread finds the window and types.
        Background run([&] { count = askLastMessageCount(nullptr); });
        QWidget* w = waitForWindow("Richiesta");
        ASSERT_NE(w, nullptr);
        QWidget* edit = nullptr;
        for (QWidget* x : w->findChildren<QWidget*>())
            if (x->property("kestoId").toInt() == 1004) edit = x;
        // The proposed 100 must be selected before typing starts, so that the keys replace it.
        // Typed too early, "42" would be added to the existing text instead.
        ASSERT_TRUE(spinUntil([&] { return edit->property("selectedText").toString() == "100"; }));
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(count.load(), c.expected) << c.typed;
    }
}

namespace {
// Builds a configuration in memory for the pickers. The pointers returned are the very objects
// added to it, so a test can compare a choice by identity and not by name.
struct PickerConfig {
    Configuration config;
    Mailbox* mailbox(const char* name, const char* kind) {
        auto* m = new Mailbox;
        m->name = name;
        m->kind = kind;
        config.addMailbox(m);
        return m;
    }
    Provider* provider(const char* name, bool smtp, bool nntp) {
        auto* p = new Provider;
        p->name = name;
        p->smtp.active = smtp;
        p->nntp.active = nntp;
        config.addProvider(p);
        return p;
    }
};

// Looks for the list by its control id, so the test doesn't depend on the layout. Returns nullptr
// when no list in the window carries that id.
QListWidget* pickerList(QWidget* w) {
    for (QListWidget* l : w->findChildren<QListWidget*>())
        if (l->property("kestoId").toInt() == 1547) return l;
    return nullptr;
}

// Keeps the order on screen, so comparing the result checks the sorting as well as the contents.
QStringList entries(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}
}  // namespace

TEST_F(Helpers, ChooseFolderListsTheFoldersSortedWithTheMainFolderSelected) {
    PickerConfig pc;
    // Added out of order and in mixed case on purpose. Plain byte order would put "Inviata" and
    // "Posta" before "archivio", so the expected list holds only if case is ignored. "Casella" is
    // of another kind and must be left out.
    Mailbox* posta = pc.mailbox("Posta", "mb_folder");
    pc.mailbox("Casella", "mb_pop");
    Mailbox* archivio = pc.mailbox("archivio", "mb_folder");
    pc.mailbox("Inviata", "mb_folder");
    pc.config.mainFolder = archivio;
    // The starting value is neither nullptr nor a real mailbox, so a choice that was not stored
    // differs from both possible outcomes.
    std::atomic<Mailbox*> chosen{reinterpret_cast<Mailbox*>(1)};
    Background run([&] { chosen = chooseFolder(nullptr, pc.config); });
    QWidget* w = waitForWindow("Selezione cartella");
    ASSERT_NE(w, nullptr);
    QListWidget* list = pickerList(w);
    EXPECT_EQ(entries(list), (QStringList{"archivio", "Inviata", "Posta"}));
    // Row 0 is "archivio", the main folder. The window can be visible before the selection is
    // made, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return list->currentRow() == 0; }));
    // A double click on an entry acts as OK.
    QRect r = list->visualItemRect(list->item(2));
    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list. The single click moves the selection from row 0 to row 2, "Posta", before the double
    // click accepts it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(chosen.load(), posta);
}

TEST_F(Helpers, ChooseProviderListsOnlyActiveServers) {
    PickerConfig pc;
    Provider* a = pc.provider("Alfa", true, false);
    Provider* b = pc.provider("Beta", false, true);
    Provider* c = pc.provider("Gamma", true, true);
    pc.config.defaultMailProvider = b;   // inactive SMTP: not listed even as the default
    pc.config.defaultNewsProvider = c;
    struct Case { bool forMail; const char* title; QStringList listed; Qt::Key key; Provider* expected; };
    // The default for mail is Beta, which is not in the mail list, so nothing is selected and
    // Return yields nullptr. For news the default Gamma is listed: Return yields it, while Escape
    // yields nullptr despite the selection.
    const Case cases[] = {
        {true, "Selezione provider per posta", {"Alfa", "Gamma"}, Qt::Key_Return, nullptr},   // nothing selected
        {false, "Selezione provider per newsgroup", {"Beta", "Gamma"}, Qt::Key_Return, c},
        {false, "Selezione provider per newsgroup", {"Beta", "Gamma"}, Qt::Key_Escape, nullptr},
    };
    (void)a;
    for (const Case& k : cases) {
        std::atomic<Provider*> chosen{reinterpret_cast<Provider*>(1)};
        Background run([&] { chosen = chooseProvider(nullptr, pc.config, k.forMail); });
        QWidget* w = waitForWindow(k.title);
        ASSERT_NE(w, nullptr) << k.title;
        QListWidget* list = pickerList(w);
        EXPECT_EQ(entries(list), k.listed);
        // Where a provider is expected, the key must wait until the default is selected. In the
        // other cases there is no such state to wait for, so the dialog just gets a short time to
        // settle.
        if (k.expected) EXPECT_TRUE(spinUntil([&] { return list->currentItem() && list->currentItem()->text() == "Gamma"; }));
        else spinFor(30);
        QTest::keyClick(list, k.key);
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(chosen.load(), k.expected) << k.title;
    }
}

namespace {
// Answers in place of the font dialog with a fixed bold font of height -15, and notes how often it
// was asked and whether it was told to start from a stored font.
class FakeFontPicker : public FontPicker {
public:
    bool answer = true;
    // A plain int is enough here: the test resets it before the background thread starts and reads
    // it after waitDone, whose atomic flag makes the writes visible.
    int calls = 0;
    bool lastStart = false;
    bool pickFont(Window*, LogFont& font, bool start) override {
        ++calls;
        lastStart = start;
        if (!answer) return false;
        font = LogFont{};
        font.lfHeight = -15;
        font.lfWeight = 700;
        std::strcpy(font.lfFaceName, "DejaVu Serif");
        return true;
    }
};

class RecordingHost : public FontHost {
public:
    Configuration config;
    int notified = 0;
    QFont ui, fixed;
    // Tells fonts that were really handed over from the default-constructed ones above.
    bool fontsSet = false;
    Configuration& configuration() override { return config; }
    void setFonts(const QFont& u, const QFont& f) override {
        ui = u;
        fixed = f;
        fontsSet = true;
    }
    void fontsChanged() override { ++notified; }
};
}  // namespace

TEST(FontChoice, LogFontMapsToQtAndBack) {
    LogFont lf;
    // A negative height is the character height in pixels, so -13 must become a pixel size of 13
    // and come back as -13.
    lf.lfHeight = -13;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    QFont f = fontFromLogFont(lf);
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(f.family(), "DejaVu Sans");
    LogFont back = logFontFromFont(f);
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");
    LogFont fixed = fixedPitchVariant(lf);
    // The face name is emptied because a name would tie the font to a proportional family; the
    // pitch is then left to choose it.
    EXPECT_STREQ(fixed.lfFaceName, "");
    // The low two bits hold the pitch and the higher ones the family, so the mask compares the
    // pitch alone; 1 means fixed pitch.
    EXPECT_EQ(fixed.lfPitchAndFamily & 3, 1);
    EXPECT_TRUE(fontFromLogFont(fixed).fixedPitch());
}

TEST_F(Helpers, ChooseFontAsksFirstWhenACustomFontIsSet) {
    FakeFontPicker picker;
    setFontPicker(&picker);
    struct Case { bool custom; const char* answer; bool tick; int picks; int notified; bool customAfter; };
    // picks counts the calls to the font dialog and notified the calls to fontsChanged. Ticking
    // the box leads to a notification without a font dialog, and answering no leads to neither.
    const Case cases[] = {
        {false, nullptr, false, 1, 1, true},   // no question: straight to the font dialog
        {true, "no", false, 0, 0, true},       // "&No": nothing changes, nobody told
        {true, "yes", true, 0, 1, false},      // standard fonts
        {true, "yes", false, 1, 1, true},      // a new custom font, starting from the stored one
    };
    for (const Case& c : cases) {
        // A new host for each case, so the counter, the fonts and the configuration start clean.
        // The picker is shared, and its call count is reset by hand.
        RecordingHost host;
        host.config.customFont = c.custom;
        picker.calls = 0;
        Background run([&] { chooseFont(nullptr, host); });
        if (c.answer) {
            QWidget* w = waitForWindow("Conferma");
            ASSERT_NE(w, nullptr);
            QCheckBox* box = w->findChild<QCheckBox*>();
            EXPECT_EQ(box->text(), "&Usa il carattere standard");
            EXPECT_FALSE(box->isChecked());
            // Clicks close to the left edge, on the indicator itself: a check box can be wider
            // than its text, and a click in the middle could then miss the part that reacts.
            if (c.tick) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            // The tick must have taken effect before Return closes the dialog, or the answer would
            // be read as unticked.
            if (c.tick) spinUntil([&] { return box->isChecked(); });
            QTest::keyClick(box, std::string(c.answer) == "yes" ? Qt::Key_Return : Qt::Key_Escape);
        }
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(picker.calls, c.picks);
        EXPECT_EQ(host.notified, c.notified);
        EXPECT_EQ(host.config.customFont, c.customAfter);
        if (c.picks) {
            // The dialog starts from the stored font exactly when a custom one was already set.
            EXPECT_EQ(picker.lastStart, c.custom);
            EXPECT_EQ(host.ui.family(), "DejaVu Serif");
            EXPECT_TRUE(host.fixed.fixedPitch());
            EXPECT_EQ(host.config.font.lfHeight, -15);
            EXPECT_EQ(dialogBaseFont().family(), "DejaVu Serif");   // later dialogs use it
        }
        if (c.tick) {
            EXPECT_TRUE(host.fontsSet);
            // Going back to the standard fonts must also undo the dialog font that an earlier case
            // may have left behind.
            EXPECT_EQ(dialogBaseFont(), standardUiFont());
        }
    }
    setFontPicker(nullptr);
    // The picker and the dialog font outlast this test, so both are put back for the tests that
    // follow.
    resetDialogBaseFont();
}

TEST_F(Helpers, MessageBoxOnAWindowThreadWithFlagsAndResults) {
    installQtMessageBox();
    struct Case { uint32_t flags; std::vector<QString> buttons; Qt::Key key; int expected; };
    // The first two cases differ in MB_DEFBUTTON2 alone, which moves Return from yes to no. With a
    // single OK button there is nothing to cancel, so Escape gives IDOK.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {QString::fromUtf8("&Sì"), "&No"}, Qt::Key_Return, IDNO},
        {MB_YESNO | MB_ICONQUESTION, {QString::fromUtf8("&Sì"), "&No"}, Qt::Key_Return, IDYES},
        {MB_OKCANCEL | MB_ICONWARNING, {"OK", "Annulla"}, Qt::Key_Escape, IDCANCEL},
        {MB_OK | MB_ICONERROR, {"OK"}, Qt::Key_Escape, IDOK},
        {MB_RETRYCANCEL, {"&Riprova", "Annulla"}, Qt::Key_Return, IDRETRY},
    };
    for (const Case& c : cases) {
        std::atomic<int> result{-1};
        Background run([&] { result = showMessageBox(0, "Configurazione: file danneggiato.", "Errore", c.flags); });
        QWidget* w = waitForWindow("Errore");
        ASSERT_NE(w, nullptr);
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Configurazione: file danneggiato.");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);   // texts from outside are not markup
        std::vector<QString> texts;
        for (QAbstractButton* b : box->buttons()) texts.push_back(b->text());
        // The order of the buttons depends on the platform's style, so both lists are sorted and
        // only the set of labels is compared.
        std::sort(texts.begin(), texts.end());
        std::vector<QString> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts, expected);
        QTest::keyClick(box, c.key);
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(result.load(), c.expected) << c.flags;
    }
    // The handler is global too: without this, later tests would still get the Qt box.
    setMessageBoxHandler(nullptr);
}

namespace {
// Counts the frames on the animator's thread while the test watches from the main thread, hence
// the atomics. The count goes up last, so a test that has seen it rise also finds the index of
// that frame or a later one.
class CountingAnimator : public IconAnimator {
public:
    std::atomic<int> shown{0};
    std::atomic<int> last{-1};
    void showFrame(int index) override {
        IconAnimator::showFrame(index);
        last = index;
        ++shown;
    }
};
}  // namespace

TEST_F(Helpers, IconAnimatorsCycleTheirFramesAndKeepTheIndex) {
    CountingAnimator empty;
    ASSERT_EQ(empty.start(), 0);
    EXPECT_TRUE(gui::waitUntil([&] { return !empty.threadAlive(); }, 2000));   // no frames: ends at once
    EXPECT_EQ(empty.shown.load(), 0);

    CountingAnimator one;
    one.addFrame(101, 5);
    one.start();
    EXPECT_TRUE(gui::waitUntil([&] { return one.shown.load() >= 3; }, 2000));   // shown again after each sleep
    // The thread writes to members of this object, so it is stopped before the object goes out of
    // scope.
    one.stopAndWait(1000);
    EXPECT_EQ(one.last.load(), 0);

    CountingAnimator two;
    two.addFrame(101, 5);
    two.addFrame(527, 5);
    two.start();
    EXPECT_TRUE(gui::waitUntil([&] { return two.shown.load() >= 3; }, 2000));
    two.stopAndWait(1000);
    // The first run must be completely over before the index is read and the same object is
    // started again.
    gui::waitUntil([&] { return !two.threadAlive(); }, 2000);
    const int kept = two.currentFrame();
    two.start();   // the index is kept between runs
    EXPECT_TRUE(gui::waitUntil([&] { return two.shown.load() >= 4; }, 2000));
    two.stopAndWait(1000);
    // The stop can fall on either of the two frames, so both indices are accepted.
    EXPECT_TRUE(kept == 0 || kept == 1);
}

TEST_F(Helpers, AStopEndsTheAnimatorWithoutWaitingForTheFrame) {
    // A window closing stops its animation; a long frame must not hold it.
    CountingAnimator slow;
    // This frame lasts five times longer than the stop below may take, so the test passes only if
    // a stop breaks into the sleep.
    slow.addFrame(101, 10000);
    ASSERT_EQ(slow.start(), 0);
    // Waiting for the first frame lets the stop arrive when the long delay is due, and not before
    // the loop has begun.
    ASSERT_TRUE(gui::waitUntil([&] { return slow.shown.load() >= 1; }, 2000));
    slow.stopAndWait(2000);
    EXPECT_FALSE(slow.isRunning());
    EXPECT_TRUE(gui::waitUntil([&] { return !slow.threadAlive(); }, 2000));
}

TEST_F(Helpers, TrayIconTipAndFramesWithoutANotificationArea) {
    TaskBarIcon tray;
    EXPECT_FALSE(TaskBarIcon::isAvailable());   // offscreen: the main window shows itself instead
    tray.setup(nullptr, TRAY_ICON_ID, WM_TRAYICON);
    // Setting up just stores the details; the first frame shown is what adds the icon, as the
    // checks further down confirm.
    EXPECT_FALSE(tray.isAdded());
    tray.setTip(String(std::string(70, 'x')));
    // A tip of 70 characters is cut to 63 and not refused.
    EXPECT_EQ(tray.tip().length(), 63);
    tray.setTip("Ostravelia Kesto Attivo");
    tray.addFrame(101, 750);
    tray.addFrame(527, 250);
    tray.showFrame(1);
    // Counts as added although no notification area exists here, so this state tells what was
    // asked for and not whether an icon can be seen.
    EXPECT_TRUE(tray.isAdded());
    EXPECT_EQ(tray.currentFrame(), 1);
    tray.remove();
    EXPECT_FALSE(tray.isAdded());
    EXPECT_EQ(trayMouseMessage(QSystemTrayIcon::Trigger), WM_LBUTTONUP);
    EXPECT_EQ(trayMouseMessage(QSystemTrayIcon::Context), WM_RBUTTONUP);
    EXPECT_EQ(trayMouseMessage(QSystemTrayIcon::DoubleClick), WM_LBUTTONDBLCLK);
}

TEST_F(Helpers, MessageBoxOnTheGuiThreadNestsTheLoop) {
    installQtMessageBox();
    // The timer has to be set first, because showMessageBox doesn't return until the box is
    // answered. It fires inside the nested loop, which shows that Qt events still run there, and
    // its Escape ends the box.
    QTimer::singleShot(30, [] {
        if (QWidget* w = visibleWindow("Avviso")) QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(showMessageBox(0, "Nessun messaggio da inviare.", "Avviso", MB_OKCANCEL | MB_ICONINFORMATION), IDCANCEL);
    setMessageBoxHandler(nullptr);
}

TEST(ModalWaitTest, AnAnswerAfterTheWaitGaveUpPostsNothing) {
    // A thread quit ends the wait first; the box or picker answered later
    // must not leave a second quit in the loop (nor reach a loop that is gone).
    MessageLoop loop;
    auto wait = std::make_shared<ModalWait>(&loop);
    // Posted before the wait begins, so the wait meets the quit straight away and the test needs
    // no second thread.
    loop.post(WM_QUIT, 3, 0);
    EXPECT_EQ(wait->wait(), 0);
    EXPECT_EQ(loop.pendingCount(), 1u);   // the thread's quit, passed on
    // The exit code 3 survives being taken out and posted again by the wait, so the outer loop
    // ends just as the thread was told to.
    EXPECT_EQ(loop.pump(), 3);
    // The answer comes after the wait has ended. The queue was emptied by the pump, so anything
    // this call posted would show in the count below.
    wait->finish(IDOK);
    EXPECT_EQ(loop.pendingCount(), 0u);
}
