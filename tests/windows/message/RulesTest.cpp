// The message window's rules that need no window: subject prefixes, quoting,
// the forward header, the identity taken from recipients, the checks before
// sending, the server a provider box names, the word under the caret, the
// print page, the desktop's command line for a text editor.
#include <gtest/gtest.h>
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "windows/message/AddressForms.h"
#include "windows/message/MessageSenders.h"
#include "windows/message/PrintPage.h"
#include "windows/message/ReplyRules.h"
#include "windows/message/SendChecks.h"
#include "windows/message/TextEditorLauncher.h"
#include "windows/message/WordAtCaret.h"
#include "windows/message/MessageControls.h"

namespace {

// Two identities with the same full name but different addresses, so a test that gets the right
// one cannot have found it by name. The objects are handed to config and book and are not deleted
// here.
struct People {
    Configuration config;
    AddressBook book;
    People() {
        auto* s = new Signature;
        s->alias = "anna";
        s->fullName = "Anna Rossi";
        s->email = "anna@kesto.test";
        config.addSignature(s);
        auto* t = new Signature;
        t->alias = "lavoro";
        t->fullName = "Anna Rossi";
        t->email = "anna@lavoro.test";
        config.addSignature(t);
        auto* p = new Provider;
        p->setProviderName("Locale");
        p->smtp = {true, "smtp.locale.test", 587, true, "anna", "segreta"};
        // Port 0 stands for no port of its own: the send target test expects 119, the standard
        // news port, for this provider. The mail side has an explicit 587 instead.
        p->nntp = {true, "news.locale.test", 0, false, "", ""};
        config.addProvider(p);
        auto* g = new Mailbox;
        g->setNntp("Prove", nullptr, 0, "local.message", false, true, false, false, "");
        config.addMailbox(g);
        book.add(new Contact{"bruno", "Bruno Bianchi", "", "bruno@kesto.test"});
    }
};

// Each function looks only for its own kind of prefix and ignores case. A subject that has it
// already is returned unchanged, and the other kind is kept behind the new one, as in "Re: fw:
// avanti".
TEST(MessageRules, SubjectPrefixes) {
    struct Case {
        const char* subject;
        const char* reply;
        const char* forward;
    } cases[] = {
        {"Ciao", "Re: Ciao", "Fw: Ciao"},
        {"RE: Ciao", "RE: Ciao", "Fw: RE: Ciao"},
        {"r: ciao", "r: ciao", "Fw: r: ciao"},
        {"HOMER: x", "HOMER: x", "Fw: HOMER: x"},   // "R:" anywhere counts
        {"I: inoltro", "Re: I: inoltro", "I: inoltro"},
        {"fw: avanti", "Re: fw: avanti", "fw: avanti"},
        {"", "Re: ", "Fw: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replySubject(c.subject).str(), c.reply) << c.subject;
        EXPECT_EQ(forwardSubject(c.subject).str(), c.forward) << c.subject;
    }
}

TEST(MessageRules, QuotingAndTheForwardHeader) {
    // The mark goes in front of every line, empty ones included, but not after a line break that
    // ends the text. An empty text still counts as one line and gets its mark.
    EXPECT_EQ(quoteLines("uno\r\n\r\ndue").str(), ">>uno\r\n>>\r\n>>due");
    EXPECT_EQ(quoteLines("uno\r\n").str(), ">>uno\r\n");
    EXPECT_EQ(quoteLines("").str(), ">>");
    // The second field is left empty, and the expected header has no line for it at all, not a
    // label without a value.
    ForwardedFields f{"Bruno <b@x>", "", "c@x", "local.message", "01/03/2001 14:05:09", "Tema"};
    EXPECT_EQ(forwardHeader(f).str(),
              "--- Messaggio originale ---\r\nDa: Bruno <b@x>\r\nCc: c@x\r\nNewsgroup: local.message\r\n"
              "Data: 01/03/2001 14:05:09\r\nOggetto: Tema\r\n---------------------------\r\n");
}

TEST(MessageRules, IdentityFromRecipients) {
    People s;
    // Addresses are compared without regard to case and are taken out of the angle brackets. The
    // last case shows that an alias alone, "anna", is not accepted as an address.
    struct Case {
        std::vector<String> addresses;
        const char* alias;
    } cases[] = {
        {{"bruno@kesto.test", "Anna <ANNA@kesto.test>"}, "anna"},
        {{"anna@lavoro.test"}, "lavoro"},
        {{"anna@kesto.test", "anna@lavoro.test"}, ""},   // two of ours: none chosen
        {{"bruno@kesto.test", "anna"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(identityFromRecipients(s.config, c.addresses).str(), c.alias);
}

TEST(MessageRules, AddressForms) {
    People s;
    // The forms work in two directions. What the user types (alias, contact or folder name)
    // becomes an address for the message, and a received address becomes the short name the window
    // shows.
    AddressForms f(s.config, &s.book);
    EXPECT_EQ(f.senderForm("ANNA").str(), "\"Anna Rossi\" <anna@kesto.test>");
    // Names that are not found are passed through as typed, so an address can be entered directly.
    EXPECT_EQ(f.senderForm("altro@x").str(), "altro@x");
    EXPECT_EQ(f.recipientForm("Bruno", false).str(), "\"Bruno Bianchi\" <bruno@kesto.test>");
    // The flag selects news: the name of a newsgroup folder becomes the group's name, and further
    // down the group's name becomes "Prove" again.
    EXPECT_EQ(f.recipientForm("prove", true).str(), "local.message");
    EXPECT_EQ(f.envelopeAddress("bruno").str(), "bruno@kesto.test");
    EXPECT_EQ(f.envelopeAddress("Carla <carla@x.test>").str(), "carla@x.test");
    EXPECT_EQ(f.recipientForms({"bruno", "c@x"}, false, ", ").str(), "\"Bruno Bianchi\" <bruno@kesto.test>, c@x");
    EXPECT_EQ(f.receivedAddressDisplay("B <bruno@kesto.test>", false).str(), "bruno");
    EXPECT_EQ(f.receivedAddressDisplay("local.message", true).str(), "Prove");
    // A received sender is looked up among the user's own identities and shown as the alias. An
    // unknown one keeps its full form, display name included.
    EXPECT_EQ(f.receivedSenderDisplay("Io <anna@lavoro.test>").str(), "lavoro");
    EXPECT_EQ(f.receivedSenderDisplay("Carla <carla@x.test>").str(), "Carla <carla@x.test>");
}

TEST(MessageRules, ChecksBeforeSending) {
    People s;
    auto draft = [](const char* provider, const char* sender, std::vector<RecipientRow> rows, const char* subject,
                    const char* text) {
        MessageDraft d;
        d.provider = provider;
        d.sender = sender;
        d.recipients = std::move(rows);
        d.subject = subject;
        d.text = text;
        return d;
    };
    // An empty text means nothing to report. A text with error false holds only doubts, and error
    // is true as soon as something required, such as the recipient or the server, is missing.
    // focus is the control of the first complaint, or 0.
    struct Case {
        MessageDraft d;
        const char* text;
        bool error;
        int focus;
    } cases[] = {
        {draft("Locale", "anna", {{RecipientTo, "bruno"}}, "Tema", "x"), "", false, 0},
        {draft("Locale", "anna", {}, "", "x"), "Compilare il destinatario.\nL'oggetto non e' compilato.\n", true,
         kRecipientEntry},
        {draft("", "", {{RecipientTo, "a@b"}}, "T", "x"), "Compilare il nome del server.\nCompilare il mittente.\n",
         true, kProviderBox},
        {draft("Locale", "ospite", {{RecipientTo, "carla"}, {RecipientCc, "BRUNO"}}, "T", ""),
         "Il mittente non e' tra le firme disponibili.\n'carla' non e' tra i possibili destinatari.\n"
         "Il testo non e' compilato.\n",
         false, kSenderBox},
    };
    for (const Case& c : cases) {
        // The list holds the names accepted as recipients. "BRUNO" matches it despite its case and
        // 'carla' is reported, while "a@b" in the third case draws no complaint although it is not
        // listed either.
        SendCheckResult r = checkBeforeSending(s.config, c.d, {"bruno"});
        EXPECT_EQ(r.text.str(), c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.firstControl, c.focus) << c.text;
    }
}

TEST(MessageRules, TheServerOfAnImmediateSend) {
    People s;
    // A provider's name is matched without regard to case and brings its host and log-in; a typed
    // port replaces only its port. Anything else is taken as a host without log-in, on 25 for mail
    // or 119 for news. A port must be a whole number from 1 to 65535. An IPv6 address needs
    // brackets before a port can follow; without them all of it is the address.
    struct Case {
        const char* typed;
        bool news;
        bool ok;
        const char* host;
        int port;
        bool auth;
    } cases[] = {
        {"Locale", false, true, "smtp.locale.test", 587, true},
        {"locale:2525", false, true, "smtp.locale.test", 2525, true},
        {"Locale", true, true, "news.locale.test", 119, false},
        {"mail.host:2525", false, true, "mail.host", 2525, false},
        {"mail.host", false, true, "mail.host", 25, false},
        {"news.host", true, true, "news.host", 119, false},
        {"mail.host:0", false, false, "", 0, false},
        {"mail.host:65536", false, false, "", 0, false},
        {"mail.host:25x", false, false, "", 0, false},
        {"mail.host:", false, false, "", 0, false},
        {"mail.host:-1", false, false, "", 0, false},
        {"[2001:db8::25]:2525", false, true, "2001:db8::25", 2525, false},
        {"[::1]", false, true, "::1", 25, false},
        {"2001:db8::25", false, true, "2001:db8::25", 25, false},
    };
    for (const Case& c : cases) {
        SendTarget t;
        ASSERT_EQ(parseSendTarget(c.typed, c.news, s.config, t), c.ok) << c.typed;
        // For a refused text only the return value is checked, as the target holds nothing to rely
        // on.
        if (!c.ok) continue;
        EXPECT_EQ(t.host.str(), c.host) << c.typed;
        EXPECT_EQ(t.port, c.port) << c.typed;
        EXPECT_EQ(t.authenticate, c.auth) << c.typed;
    }
}

TEST(MessageRules, TheWordUnderTheCaret) {
    // The caret is a character offset in which "\r\n" counts as two. In the first case the word
    // starts at 5, so 8 lies inside "https", and the full stop after the address is left out. An
    // offset at the very end, 6 in "parola", still finds the word before it.
    struct Case {
        const char* text;
        int caret;
        const char* word;
    } cases[] = {
        {"vedi https://kesto.test/a. grazie", 8, "https://kesto.test/a"},
        {"vedi www.kesto.test", 4, "www.kesto.test"},   // on the blank: the word after it
        {"prima\r\nhttp://x.test", 9, "http://x.test"},
        {"fine.", 2, "fine"},
        {"a  b", 1, ""},   // between two blanks: nothing
        {"", 0, ""},
        {"parola", 6, "parola"},
    };
    for (const Case& c : cases) EXPECT_EQ(wordAtCaret(c.text, c.caret).str(), c.word) << c.text << " @" << c.caret;
}

TEST(MessageRules, ThePrintPage) {
    // The angle brackets and the ampersand must come out as entities in the fields and in the text
    // alike, or a mail address would be read as a tag. Each line of the text ends in <br>, also
    // the last one, which has no line break of its own.
    PrintFields f{"01/03/2001 14:05:09", "\"Anna\" <a@x>", "b@x, c@x", "", "1 < 2 & 3", "riga <uno>\r\n\r\nfine"};
    EXPECT_EQ(printPage(f).str(),
              "<html>\r\n<hr>\r\n<table>\r\n"
              "<tr><th align=left>Data:</th><td>01/03/2001 14:05:09</td></tr>\r\n"
              "<tr><th align=left>Da:</th><td>\"Anna\" &lt;a@x&gt;</td></tr>\r\n"
              "<tr><th align=left>A:</th><td>b@x, c@x<tr><th align=left>CC:</th><td></td></tr>\r\n"
              "<tr><th align=left>Oggetto:</th><td>1 &lt; 2 &amp; 3</td></tr>\r\n"
              "</table>\r\n<hr>\r\n"
              "riga &lt;uno&gt;<br>\r\n<br>\r\nfine<br>\r\n</html>\r\n");
}

TEST(MessageRules, TheEditorCommandLine) {
    using V = std::vector<String>;
    // The result is a list of arguments, not a command line, so the blank in the path needs no
    // quoting and the path stays one element.
    EXPECT_EQ(expandDesktopExec("gedit %U", "/tmp/a b.txt"), V({"gedit", "/tmp/a b.txt"}));
    // Quotes group the program's path and are then removed. %f becomes the file and %i, for which
    // there is nothing to give, disappears without leaving an empty argument.
    EXPECT_EQ(expandDesktopExec("\"/opt/my editor/ed\" --new %f %i", "/t/x"), V({"/opt/my editor/ed", "--new", "/t/x"}));
    EXPECT_EQ(expandDesktopExec("mousepad", "/t/x"), V({"mousepad", "/t/x"}));
    // "%%" is a literal percent sign and not a place for the file, so the path is added at the end
    // as it is for a command without any code.
    EXPECT_EQ(expandDesktopExec("ed 100%%", "/t/$(x)"), V({"ed", "100%", "/t/$(x)"}));
}

}  // namespace

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/TempDir.h"
#include "windows/message/PrivateTempFiles.h"

namespace {

bool exists(const std::string& path) {
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(MessageTempFiles, TheSweepRemovesOnlyOurDirectoriesOfEndedProcesses) {
    TempDir base;
    // A process that has ended: its number is free for a while.
    pid_t gone = ::fork();
    // _exit leaves the child at once, without running the exit handlers or flushing the buffers it
    // inherited from the test. The parent's waitpid then reaps it; until then the number would
    // still belong to a process.
    if (gone == 0) _exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = base.file("kesto-" + std::to_string(gone));
    const std::string alive = base.file("kesto-1");   // init never ends
    // The number is followed by a letter, so the name is not that of a process and the directory
    // must stay, although the process itself has ended.
    const std::string open = base.file("kesto-" + std::to_string(gone) + "x");
    for (const std::string& d : {dead, alive, open}) ::mkdir(d.c_str(), 0700);
    // A file inside shows that the sweep also clears a directory that is not empty.
    std::ofstream(dead + "/allegato.pdf") << "x";
    const std::string loose = base.file("kesto-999999");   // not ours to judge: mode 0755
    ::mkdir(loose.c_str(), 0755);
    EXPECT_EQ(sweepStaleTempDirectories(String(base.path())), 1);
    EXPECT_FALSE(exists(dead));
    EXPECT_TRUE(exists(alive));
    EXPECT_TRUE(exists(open));
    EXPECT_TRUE(exists(loose));
}

TEST(MessageTempFiles, FilesArePrivateInsideAPrivateDirectory) {
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const String file = makePrivateTempFile("scansione.pdf");
    ASSERT_FALSE(file.isEmpty());
    const std::string dir = privateTempDirectory().str();
    // The directory's name carries the process number, which is what the sweep goes by when it
    // decides whether the owner has ended.
    EXPECT_EQ(dir, runtime.file("kesto-" + std::to_string(::getpid())));
    EXPECT_EQ(file.str().rfind(dir + "/", 0), 0u);
    EXPECT_TRUE(file.endsWith(".pdf"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    removePrivateTempDirectory();
    EXPECT_FALSE(exists(dir));
}

TEST(MessageTextEditor, TheDesktopsEditorGetsThePathAsOneArgument) {
    TempDir home;
    const std::string apps = home.file("share/applications");
    ::mkdir(home.file("share").c_str(), 0700);
    ::mkdir(apps.c_str(), 0700);
    ::mkdir(home.file("config").c_str(), 0700);
    const std::string script = home.file("editor.sh");
    const std::string out = home.file("args.txt");
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << "'\n";
    ::chmod(script.c_str(), 0700);
    // Named first in the list of defaults but marked as a terminal program, so the launcher must
    // pass over it and take the next one.
    std::ofstream(apps + "/terminale.desktop") << "[Desktop Entry]\nType=Application\nExec=vi %F\nTerminal=true\n";
    std::ofstream(apps + "/prova.desktop") << "[Desktop Entry]\nType=Application\nExec=" << script << " --nuovo %f\n";
    // The environment set below points the lookup at this home only. The "none" directory is never
    // created, which keeps the editors installed on the machine out of the test.
    std::ofstream(home.file("config/mimeapps.list"))
        << "[Default Applications]\ntext/plain=terminale.desktop;prova.desktop;\n";
    ::setenv("XDG_DATA_HOME", home.file("share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", home.file("none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", home.file("none").c_str(), 1);
    // A name from a message: no shell ever reads it.
    const std::string target = home.file("nota $(touch preso) `touch preso`.txt");
    ASSERT_EQ(startTextEditor(String(target)), 0);
    std::string args;
    // The editor runs as a process of its own and startTextEditor does not wait for it, so the
    // output is polled, at most 500 times 10 ms, or about 5 seconds.
    for (int i = 0; i < 500 && args.empty(); ++i) {
        std::ifstream in(out);
        args.assign(std::istreambuf_iterator<char>(in), {});
        if (args.empty()) ::usleep(10000);
    }
    EXPECT_EQ(args, "--nuovo\n" + target + "\n");
    EXPECT_FALSE(exists(home.file("preso")));
    std::remove((apps + "/prova.desktop").c_str());
    EXPECT_EQ(startTextEditor(String(target)), ENOENT);   // only a terminal editor is left
}

}  // namespace
