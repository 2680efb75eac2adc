// Pictures of the mailbox window for screenshots (not a test): a POP3
// mailbox of the real Dovecot with 30 messages, one selected with its
// preview, the log below; with "delete" the delete confirmation on top; with
// "charset" messages in many charsets instead.
// Runs until killed.
#include <QApplication>
#include <cstring>
#include "engine/Pop3Access.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/support/TempDir.h"
#include "tests/windows/CharsetMessages.h"
#include "tests/windows/mailbox/MailboxTestSupport.h"

// Fills a mailbox on the test server, opens the window on it, brings it to the state wanted for
// the picture and then keeps the event loop running. The optional first argument chooses the
// state: "delete" leaves the confirmation open, "charset" swaps the 30 generated messages for a
// fixed set. Unless killed earlier, the program ends by itself after ten minutes.
int main(int argc, char** argv) {
    bool confirmDelete = argc > 1 && std::strcmp(argv[1], "delete") == 0;
    const bool charsets = argc > 1 && std::strcmp(argv[1], "charset") == 0;
    guiTestLoop();
    EngineMaildir maildir("mailboxuser");
    maildir.clear();
    const char* senders[] = {"Mario Rossi <mario.rossi@example.com>", "Anna Bianchi <anna@example.com>",
                             "Servizio clienti <noreply@negozio.example>", "Luca Verdi <luca@example.org>"};
    // The escapes are single Latin-1 bytes, i and e with a grave accent, sent raw in the header
    // with no charset declared.
    const char* subjects[] = {"Riunione di luned\xEC", "RE: Riunione di luned\xEC", "Il tuo ordine \xE8 stato spedito",
                              "Preventivo lavori", "Foto della gita", "Fattura n. 2026/114"};
    for (int i = 1; i <= 30 && !charsets; ++i) {
        std::string body;
        // Bodies have 3 to 9 lines, so the sizes in the list differ: message 3 gets 6 lines,
        // message 7 only 3.
        for (int l = 0; l < 3 + i % 7; ++l) body += "Riga " + std::to_string(l + 1) + " del messaggio numero " + std::to_string(i) + ".\r\n";
        char date[64];
        std::snprintf(date, sizeof date, "Date: %s, %02d Dec 2026 %02d:%02d:00 +0100", i % 2 ? "Tue" : "Wed", 1 + i % 20,
                      8 + i % 10, (i * 7) % 60);
        // Six subjects repeat over 30 messages, so from the seventh on the number is added:
        // message 7 becomes the "RE: Riunione" subject followed by "(7)".
        maildir.add(crlf({std::string("From: ") + senders[i % 4], "To: Io Stesso <io@example.com>",
                          std::string("Subject: ") + subjects[i % 6] + (i > 6 ? " (" + std::to_string(i) + ")" : ""),
                          date, ""}) +
                    body);
    }
    if (charsets)
        for (const CharsetMessage& m : kCharsetMessages) maildir.add(m.text);
    // The same number serves as new count and as rows to wait for, so it must match what was
    // really added.
    const int count = charsets ? static_cast<int>(std::size(kCharsetMessages)) : 30;
    TempDir dir;
    ::mkdir(dir.file("Posta in arrivo").c_str(), 0700);
    ::mkdir(dir.file("Cestino").c_str(), 0700);
    TestApp app(dir.path());
    for (const char* name : {"Posta in arrivo", "Cestino"}) {
        auto* folder = new Mailbox;
        folder->setFolder(name, false);
        app.config.addMailbox(folder);
    }
    // The lookup by name works only after the loop above has added both folders.
    app.config.mainFolder = app.config.findMailbox("Posta in arrivo");
    app.config.trashFolder = app.config.findMailbox("Cestino");
    auto* entry = new Mailbox;
    entry->setPop("Posta personale", nullptr, 0, String(maildir.user()), String(maildir.password()), false, true,
                  false, false, "", 0);
    app.config.addMailbox(entry);
    Pop3Access access;
    maildir.setUp(access);
    access.setName("Posta personale");
    access.setMailbox(entry);
    access.setNewCount(count);
    MailboxRun run(app, access);
    // The results of the waits are ignored on purpose of display: if one times out, the window is
    // still shown as far as it got.
    run.waitRows(count);
    run.waitLog("Fine controllo.");
    // Row 2 is the third message, whose body starts with the "Riga 1" that the next wait looks for
    // in the preview.
    run.select({charsets ? 5 : 2});
    run.waitPreview(charsets ? "Oggetto" : "Riga 1");
    if (confirmDelete) {
        run.select({4, 5});
        run.command(MailboxCommand::Delete);
    }
    // The condition is never true, so this only serves the window's events until the limit of
    // 600,000 ms.
    spinUntil([] { return false; }, 600000);
    return 0;
}
