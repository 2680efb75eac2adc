// The configuration window on real widgets: rows with their roles and
// images, the item flows, folders on disk, deleting and closing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fstream>
#include "ConfigTestSupport.h"
#include "windows/config/ConfigurationRows.h"
#include "windows/config/ConfigurationWindow.h"

namespace {

// False for a missing path as well as for one that is a plain file.
bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The window runs modally on a Background thread while the test thread serves events and drives
// the widgets. Commands are posted and not waited for, so a test waits for a dialog, a box or a
// changed row before it checks, or closes the window and checks after its thread has ended.
class ConfigurationWindowTest : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }
    // A test stopped by a failed assertion still ends its window, so the
    // failure is reported instead of the run hanging on the window's thread.
    void TearDown() override {
        // A wait of 0 just asks whether the run is already over, as it is after close().
        if (run_ && !run_->waitDone(0)) w().post(WM_CLOSE, 0, 0);
    }

    // Opens the window on a thread of its own.
    void open() {
        window_ = std::make_unique<ConfigurationWindow>(app);
        // The result is stored when run() returns, so it stays -1 as long as the window is open.
        run_ = std::make_unique<Background>([this] { result = window_->run(nullptr); });
        main = waitForWindow("Caselle");
        ASSERT_NE(main, nullptr);
    }
    ConfigurationWindow& w() { return *window_; }
    void command(int id) { w().post(WM_COMMAND, makeCommandParam(id, 0), 0); }
    QWidget* dialog(const char* title) { return waitForWindow(title); }
    // Compares the beginning of the name because rows carry their role after it: "Posta" finds
    // both "Posta" and "Posta (principale)". The first such row wins, and -1 means none.
    int row(const std::string& startOfName) {
        for (int r = 0; r < w().list().count(); ++r)
            if (w().list().getItemText(r, 0).str().rfind(startOfName, 0) == 0) return r;
        return -1;
    }
    std::string name(int r) { return w().list().getItemText(r, 0).str(); }
    void select(const std::string& startOfName) { w().list().selectItem(row(startOfName)); }
    // Runs the folder dialog for a new folder (or the selected one) to its OK.
    void folder(bool isNew, const char* text, int role) {
        command(isNew ? ConfigurationWindow::NewFolder : ConfigurationWindow::Properties);
        QWidget* d = dialog("Cartella");
        ASSERT_NE(d, nullptr);
        typeInto(d, 1207, text);
        // Role 0 leaves the dialog's role choice as it is, which a plain rename needs.
        if (role) click(d, role);
        click(d, IDOK);
        // The wait keeps the next search for "Cartella" from finding this dialog again while it is
        // still closing.
        ASSERT_TRUE(waitGone("Cartella"));
    }
    void close() {
        w().post(WM_CLOSE, 0, 0);
        // Once the thread has ended, the result is set and the configuration no longer changes, so
        // the checks that follow need no waiting.
        ASSERT_TRUE(run_->waitDone());
    }
    // Adds the folder to the configuration alone, without a dialog or a directory. Called before
    // open(), so that the window lists it from the start.
    Mailbox* addFolder(const char* n) {
        auto* m = new Mailbox;
        m->setFolder(n, false);
        app.configuration_.addMailbox(m);
        return m;
    }

    TestServices app;
    ScriptedBoxes boxes;
    QWidget* main = nullptr;
    std::atomic<int> result{-1};
    // run_ is declared last and so destroyed first, while the window, the boxes and the services
    // its thread uses still exist.
    std::unique_ptr<ConfigurationWindow> window_;
    std::unique_ptr<Background> run_;
};

}  // namespace

TEST(ConfigurationRowTest, RoleSuffixesAndImagesTakeTheFirstRoleThatApplies) {
    Configuration c;
    auto* folder = new Mailbox;
    folder->setFolder("Posta", true);
    c.addMailbox(folder);
    using namespace ConfigurationRow;
    struct Case {
        Mailbox** role;
        bool receives;
        const char* suffix;
        int image;
    };
    // Text and image rank the roles differently. A sent folder that also receives is named "(posta
    // ricevuta)" but shows SentImage, whereas for the main folder both follow the main role.
    const Case cases[] = {
        {nullptr, false, "", FolderImage},
        {nullptr, true, " (posta ricevuta)", DownloadsImage},
        {&c.mainFolder, true, " (principale)", MainFolderImage},   // main wins over receiving
        {&c.sentFolder, true, " (posta ricevuta)", SentImage},     // the image has its own order
        {&c.outboxFolder, false, " (posta in uscita)", OutboxImage},
        {&c.trashFolder, false, " (cestino)", TrashImage},
    };
    for (const Case& k : cases) {
        // All roles are cleared in each round, so one folder can serve for every case without
        // keeping the role before.
        c.mainFolder = c.sentFolder = c.outboxFolder = c.trashFolder = nullptr;
        if (k.role) *k.role = folder;
        folder->receivesDownloads = k.receives;
        EXPECT_EQ(mailboxName(c, *folder).str(), std::string("Posta") + k.suffix);
        EXPECT_EQ(mailboxImage(c, *folder), k.image) << k.suffix;
    }
    Mailbox pop;
    // The mailbox has no provider, which must give an empty name. Its image depends on
    // downloadToFolder, switched off below.
    pop.setPop("Casa", nullptr, 0, "", "", true, true, true, false, "Posta", 0);
    EXPECT_EQ(mailboxImage(c, pop), PopDownloadingImage);
    pop.downloadToFolder = false;
    EXPECT_EQ(mailboxImage(c, pop), PopImage);
    EXPECT_EQ(mailboxProvider(pop).str(), "");

    // Sorting by "Provider": folders (no provider) first, then the name rule.
    EXPECT_LT(compare(1, FolderRank, "Zeta", "", ProviderRank, "aaa", "aaa"), 0);
    // "isp" and "ISP" count as equal, so the name rule decides, and there the kind of row comes
    // before the name: the mailbox "Casa" precedes the folder "Archivio" although A comes before
    // C.
    EXPECT_LT(compare(1, PopRank, "Casa", "isp", FolderRank, "Archivio", "ISP"), 0);
    EXPECT_LT(compare(0, ProviderRank, "z", "", PopRank, "a", ""), 0);
    // Column 0 uses the same rule. Together the four checks give the order provider, mailbox,
    // folder, newsgroup.
    EXPECT_GT(compare(0, NewsRank, "a", "", FolderRank, "z", ""), 0);
}

TEST_F(ConfigurationWindowTest, ProvidersAndFoldersWithTheirRolesAndDirectories) {
    open();
    command(ConfigurationWindow::NewProvider);
    QWidget* d = dialog("Provider");
    ASSERT_NE(d, nullptr);
    typeInto(d, 1207, "provider.it");
    click(d, IDOK);
    ASSERT_TRUE(waitGone("Provider"));
    // The dialog is gone before the window's thread has added the provider.
    ASSERT_TRUE(spinUntil([&] { return app.configuration_.providerCount() == 1; }));
    const Provider* p = app.configuration_.provider(0);
    // Only the name was typed, so these ports are the ones the dialog supplies by itself.
    EXPECT_EQ(p->pop3.port, 110);
    EXPECT_EQ(p->smtp.port, 25);
    EXPECT_EQ(p->nntp.port, 119);
    // The single provider becomes the default for both mail and news, hence the combined suffix.
    EXPECT_TRUE(spinUntil([&] { return name(0) == "provider.it (principale posta e news)"; })) << name(0);
    EXPECT_EQ(w().list().getItemImage(0, 0), ConfigurationRow::ProviderImage);

    folder(true, "Posta", 1243);   // &Principale
    const std::string store = app.foldersDirectory().str();
    EXPECT_TRUE(spinUntil([&] { return row("Posta") >= 0 && name(row("Posta")) == "Posta (principale)"; }));
    EXPECT_TRUE(isDirectory(store + "Posta"));
    folder(true, "Archivio", 1243);
    // One folder at a time can be the main one: giving the role to "Archivio" takes the suffix
    // from "Posta".
    EXPECT_TRUE(spinUntil([&] { return row("Archivio") >= 0 && name(row("Posta")) == "Posta"; }));   // the role moved
    // A row's image is set after its text.
    EXPECT_TRUE(spinUntil([&] { return w().list().getItemImage(row("Posta"), 0) == ConfigurationRow::FolderImage; }));
    EXPECT_TRUE(
        spinUntil([&] { return w().list().getItemImage(row("Archivio"), 0) == ConfigurationRow::MainFolderImage; }));

    // A new name moves the directory with its messages.
    std::ofstream(store + "Archivio/1.eml") << "Subject: a\r\n\r\n";
    // Properties works on the selected row, so the folder is selected before its dialog is opened.
    select("Archivio");
    folder(false, "Storico", 0);
    // The rename leaves the role alone, so the suffix follows the folder to its new name.
    EXPECT_TRUE(spinUntil([&] { return row("Storico") >= 0 && name(row("Storico")) == "Storico (principale)"; }));
    EXPECT_TRUE(isDirectory(store + "Storico"));
    EXPECT_FALSE(isDirectory(store + "Archivio"));
    close();
    // 1 reports that something was accepted while the window was open.
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(ConfigurationWindowTest, AFolderWhoseDirectoryCannotMoveKeepsItsName) {
    Mailbox* archive = addFolder("Archivio");
    auto* pop = new Mailbox;
    // The mailbox refers to its destination folder by name, so a rename touches two places, and a
    // failed one has to restore both.
    pop->setPop("Casa", nullptr, 0, "", "", true, true, true, false, "Archivio", 0);
    app.configuration_.addMailbox(pop);
    const std::string store = app.foldersDirectory().str();
    ::mkdir(store.c_str(), 0700);
    ::mkdir((store + "Archivio").c_str(), 0700);
    ::mkdir((store + "Storico").c_str(), 0700);   // the name is taken on disk
    // The target directory is empty, and POSIX rename() by itself would replace an empty
    // directory. An existing name must be refused all the same.
    std::ofstream(store + "Archivio/1.eml") << "Subject: a\r\n\r\n";
    open();
    select("Archivio");
    folder(false, "Storico", 0);
    ASSERT_TRUE(boxes.waitFor(1));
    // Just the beginning is compared, because the reason for the failure follows the colon.
    EXPECT_EQ(boxes.last().text.rfind("Impossibile rinominare la cartella 'Archivio' in 'Storico': ", 0), 0u)
        << boxes.last().text;
    EXPECT_EQ(boxes.last().flags & MB_ICONERROR, MB_ICONERROR);
    // The names are put back after the box: look once the window has ended.
    close();
    EXPECT_EQ(archive->name.str(), "Archivio");
    EXPECT_EQ(pop->destinationFolder.str(), "Archivio");
    std::ifstream kept(store + "Archivio/1.eml");
    EXPECT_TRUE(kept.good());
}

TEST_F(ConfigurationWindowTest, DeletingRowsClearsRolesAndKeepsMessageFiles) {
    auto* a = new Provider;
    a->setProviderName("posta.it");
    auto* b = new Provider;
    b->setProviderName("news.it");
    app.configuration_.addProvider(a);
    app.configuration_.addProvider(b);
    app.configuration_.defaultMailProvider = a;
    app.configuration_.defaultNewsProvider = b;
    Mailbox* full = addFolder("Piena");
    app.configuration_.sentFolder = full;
    const std::string store = app.foldersDirectory().str();
    ::mkdir(store.c_str(), 0700);
    ::mkdir((store + "Piena").c_str(), 0700);
    std::ofstream(store + "Piena/1.eml") << "Subject: a\r\n\r\n";
    open();
    // Two providers and one folder.
    ASSERT_EQ(w().list().count(), 3);

    // The folder is the last row: the new last row is selected after it goes.
    select("Piena");
    // The answer is queued before the command. The box is raised on the window's thread, and with
    // no answer waiting it would get IDOK instead of IDYES.
    boxes.answer(IDYES);
    command(ConfigurationWindow::Delete);
    // The first box asks for confirmation. The second says that the directory stays because it
    // holds files; no answer is queued for it, so it gets IDOK.
    ASSERT_TRUE(boxes.waitFor(2));
    EXPECT_EQ(boxes.shown()[0].text, "Vuoi eliminare la casella/cartella selezionata?");
    EXPECT_EQ(boxes.shown()[0].caption, "Conferma");
    EXPECT_EQ(boxes.shown()[1].text, "La cartella '" + store + "Piena' non e' stata eliminata perche' contiene dei file.");
    EXPECT_EQ(boxes.shown()[1].caption, "Eliminazione");
    EXPECT_EQ(app.configuration_.mailboxCount(), 0);
    // The role pointer is cleared along with the folder, as it would otherwise point to a mailbox
    // that is gone.
    EXPECT_EQ(app.configuration_.sentFolder, nullptr);
    EXPECT_TRUE(std::ifstream(store + "Piena/1.eml").good());
    // Rows 0 to 2 lost row 2, so the selection falls on row 1.
    EXPECT_EQ(w().list().firstSelected(), 1);

    // The default news provider goes; the default mail provider stays.
    select("news.it");
    boxes.answer(IDYES);
    command(ConfigurationWindow::Delete);
    ASSERT_TRUE(spinUntil([&] { return app.configuration_.providerCount() == 1; }));
    EXPECT_EQ(app.configuration_.defaultMailProvider, a);
    EXPECT_EQ(app.configuration_.defaultNewsProvider, nullptr);
    // Just the mail half of the suffix is left, since this provider was never the default for
    // news.
    EXPECT_EQ(name(0), "posta.it (principale posta)");

    // "No" keeps the row.
    boxes.answer(IDNO);
    // No row is selected here: the command acts on the row left selected by the deletion before.
    command(ConfigurationWindow::Delete);
    // The fourth box: two for the folder, one for "news.it" and this one.
    ASSERT_TRUE(boxes.waitFor(4));
    // A refused deletion leaves nothing to wait for, so a wrong one is given 50 ms to show itself.
    spinFor(50);
    EXPECT_EQ(app.configuration_.providerCount(), 1);
    close();
    // Confirmed deletions count as changes too: no dialog was accepted here, yet the result is 1.
    EXPECT_EQ(result.load(), 1);
}

TEST_F(ConfigurationWindowTest, ClosingGivesTwoUnlessADialogWasAccepted) {
    open();
    command(ConfigurationWindow::NewMailbox);
    QWidget* d = dialog("Casella di posta");
    ASSERT_NE(d, nullptr);
    // Cancelling must neither add the mailbox nor count as a change, so closing afterwards gives
    // 2.
    click(d, IDCANCEL);
    ASSERT_TRUE(waitGone("Casella di posta"));
    EXPECT_EQ(app.configuration_.mailboxCount(), 0);
    close();
    EXPECT_EQ(result.load(), 2);
}
