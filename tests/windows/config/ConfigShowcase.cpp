// Shows one of the configuration windows with sample content and saves a
// picture of it (screenshots under Xvfb with a window manager; not a test).
//
//   config_showcase 423|421|422|424|532|531|410|411|509|510|430|429|501 out.png

#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include "ConfigTestSupport.h"
#include "config/NewsgroupList.h"
#include "windows/config/AboutBox.h"
#include "windows/config/AddressBookWindow.h"
#include "windows/config/ChatSettingsDialog.h"
#include "windows/config/ConfigurationWindow.h"
#include "windows/config/ContactDialog.h"
#include "windows/config/FolderDialog.h"
#include "windows/config/MailboxDialog.h"
#include "windows/config/NewsgroupListDialog.h"
#include "windows/config/OptionsDialog.h"
#include "windows/config/ProviderDialog.h"
#include "windows/config/SignatureDialog.h"
#include "windows/config/SignaturesWindow.h"

namespace {

// Under a window manager the frame becomes larger than the widget once the title bar and borders
// are on, which is what the size comparison waits for. The result of the wait is not used: without
// a window manager the picture is still taken after 3 seconds.
bool save(QWidget* w, const char* path) {
    spinUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed() && w->frameGeometry().size() != w->size(); },
              3000);
    // Being exposed does not mean being painted, so the contents get a little more time.
    spinFor(400);
    QRect frame = w->frameGeometry();
    // Window 0 stands for the whole screen, and cutting the frame's rectangle out of it brings the
    // title bar into the picture. Where the screen cannot be read, the widget draws itself,
    // without its frame.
    QPixmap shot = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (shot.isNull()) shot = w->grab();
    return shot.save(path);
}

// Fills the configuration and the address book in the order the references need: providers before
// the mailboxes that point to them, folders before the mailbox that names one. main() looks up
// "Casa", "Linguaggi" and "Posta" by name and uses provider, signature and contact indexes, so
// changes here have to be matched there.
void sample(TestServices& app) {
    Configuration& c = app.configuration_;
    const char* providers[] = {"provider.it", "Libero Posta", "Notizie.net"};
    for (const char* n : providers) {
        auto* p = new Provider;
        p->setProviderName(n);
        p->pop3.active = p->smtp.active = p->nntp.active = true;
        p->pop3.host = "pop.example.it";
        p->pop3.port = 110;
        p->smtp.host = "smtp.example.it";
        p->smtp.port = 25;
        p->nntp.host = "news.example.it";
        p->nntp.port = 119;
        c.addProvider(p);
    }
    // The defaults and the folder roles below are pointers to objects that are also in the
    // configuration's lists, not separate copies.
    c.defaultMailProvider = c.provider(0);
    c.defaultNewsProvider = c.provider(2);
    // Returns the new folder so that the caller can give it a role; "Scaricata" has none and is
    // only marked as receiving.
    auto folder = [&](const char* n, bool receives) {
        auto* m = new Mailbox;
        m->setFolder(n, receives);
        c.addMailbox(m);
        return m;
    };
    c.mainFolder = folder("Posta", false);
    folder("Scaricata", true);
    c.sentFolder = folder("Inviata", false);
    c.outboxFolder = folder("In uscita", false);
    c.trashFolder = folder("Cestino", false);
    auto* casa = new Mailbox;
    casa->setPop("Casa", c.provider(0), 600, "mario.rossi", "segreto", true, true, false, false, "", 0);
    c.addMailbox(casa);
    auto* lavoro = new Mailbox;
    // The destination is given by name and matches the receiving folder added above. Unlike
    // "Casa", this mailbox has a size value other than 0: 512 * 1024 = 524288.
    lavoro->setPop("Lavoro", c.provider(1), 300, "m.rossi", "segreto", true, true, true, true, "Scaricata", 512 * 1024);
    c.addMailbox(lavoro);
    auto* group = new Mailbox;
    group->setNntp("Linguaggi", c.provider(2), 1800, "it.comp.lang.c++", true, true, false, false, "");
    c.addMailbox(group);
    auto* s = new Signature{"Lavoro", "", "Mario Rossi", "mario.rossi@example.it", true, "Mario Rossi\r\nUfficio tecnico"};
    c.addSignature(s);
    c.addSignature(new Signature{"Casa", "", "Mario", "mario@example.org", false, ""});
    c.defaultMailSignature = s;
    c.defaultNewsSignature = c.signature(1);
    app.book_.add(new Contact{"anna", "Anna Bianchi", "PC-ANNA", "anna@example.it"});
    app.book_.add(new Contact{"luca", "Luca Verdi", "", "luca.verdi@example.org"});
    app.book_.add(new Contact{"bea", "Beatrice Neri", "UFFICIO2", "bea@example.it"});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: config_showcase id out.png\n");
        return 2;
    }
    // Sets up the GUI, which has to exist before a dialog is built.
    guiTestLoop();
    TestServices app;
    sample(app);
    Configuration& c = app.configuration_;
    // An argument that is no number becomes 0, which matches no case and ends with the usage code
    // 2.
    const int which = std::atoi(argv[1]);
    Mailbox* casa = c.findMailbox("Casa");
    Mailbox* group = c.findMailbox("Linguaggi");
    Mailbox* folder = c.findMailbox("Posta");
    String listPath = app.dataDirectory() + "Kesto.showcase.ngl";
    // The newsgroup dialog is given a path, so the list has to be on disk before the dialog is
    // built.
    if (which == 531) {
        NewsgroupList list;
        const char* names[] = {"it.comp.lang.c++", "it.comp.lang.java", "it.comp.os.linux", "it.comp.reti",
                               "it.cultura.storia", "it.discussioni.auto", "it.hobby.fotografia", "it.comp.giochi",
                               "it.sport.calcio", "it.comp.sicurezza"};
        for (const char* n : names) list.names.push_back(n);
        list.save(listPath);
    }
    // Each case below fills these three: d owns the dialog through its base class, run calls run()
    // on the concrete type through a plain pointer, and title is what the window is later found
    // by, so it must match the title the dialog shows.
    std::unique_ptr<Dialog> d;
    std::function<void()> run;
    QString title;
    switch (which) {
    case 423: { auto* w = new ConfigurationWindow(app); run = [w] { w->run(nullptr); }; d.reset(w); title = "Caselle"; break; }
    case 421: { auto* w = new ProviderDialog(c, c.provider(0), app.dataDirectory()); run = [w] { w->run(nullptr); }; d.reset(w); title = "Provider"; break; }
    case 422: { auto* w = new MailboxDialog(MailboxDialog::Pop, c, *casa, app.dataDirectory()); run = [w] { w->run(nullptr); }; d.reset(w); title = "Casella di posta"; break; }
    case 424: { auto* w = new MailboxDialog(MailboxDialog::News, c, *group, app.dataDirectory()); run = [w] { w->run(nullptr); }; d.reset(w); title = "Newsgroup"; break; }
    case 532: { auto* w = new FolderDialog(c, *folder); run = [w] { w->run(nullptr); }; d.reset(w); title = "Cartella"; break; }
    case 531: { auto* w = new NewsgroupListDialog(c.provider(2)->nntp, listPath, true); run = [w] { w->run(nullptr); }; d.reset(w); title = "Elenco newsgroup"; break; }
    case 410: { auto* w = new SignaturesWindow(c); run = [w] { w->run(nullptr); }; d.reset(w); title = "Firme"; break; }
    case 411: { auto* w = new SignatureDialog(c, *c.signature(0)); run = [w] { w->run(nullptr); }; d.reset(w); title = "Firma"; break; }
    case 509: { auto* w = new AddressBookWindow(app.book_); run = [w] { w->run(nullptr); }; d.reset(w); title = "Rubrica"; break; }
    case 510: { auto* w = new ContactDialog(*app.book_.contact(0)); run = [w] { w->run(nullptr); }; d.reset(w); title = "Contatto"; break; }
    // The options are changed before the dialog is built, so that it has something to show for
    // them.
    case 430: { c.runOnMail = true; c.mailRunFile = "/usr/share/sounds/posta.wav"; auto* w = new OptionsDialog(c); run = [w] { w->run(nullptr); }; d.reset(w); title = "Opzioni"; break; }
    case 429: { auto* w = new ChatSettingsDialog(c.chat, c.lock); run = [w] { w->run(nullptr); }; d.reset(w); title = "Configurazione del Chat"; break; }
    case 501: { auto* w = new AboutBox; run = [w] { w->run(nullptr); }; d.reset(w); title = "Ostravelia Kesto"; break; }
    // Leaves before a thread has been started, so there is nothing to wind down.
    default: std::fprintf(stderr, "unknown window %d\n", which); return 2;
    }
    // The dialog's run() returns only when the dialog ends, so it gets a thread of its own while
    // this one serves events and takes the picture.
    Background thread(run);
    QWidget* w = waitForWindow(title);
    if (!w) return 1;
    if (which == 531) {
        // The first wait lets the list finish loading, shown by the count ending in "gruppi".
        // Typing sooner could be overtaken by the load. The second waits for the filtered count:
        // "comp" is in 6 of the 10 sample names.
        spinUntil([&] { return fieldText(w, 1233).endsWith("gruppi"); });
        typeInto(w, 1228, "comp");
        spinUntil([&] { return fieldText(w, 1233).contains(" su "); });
    }
    // The outcome is kept for the exit code, and the dialog is ended either way.
    bool ok = save(w, argv[2]);
    d->endModal(2);
    // run() must have returned before d destroys the dialog it is working on.
    thread.waitDone();
    return ok ? 0 : 1;
}
