// The entries through which the main window opens the configuration windows.

#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "ui/Window.h"
#include "windows/AppServices.h"
#include "windows/ChatService.h"
#include "windows/Entries.h"
#include "windows/config/AboutBox.h"
#include "windows/config/AddressBookWindow.h"
#include "windows/config/ChatSettingsDialog.h"
#include "windows/config/ConfigurationWindow.h"
#include "windows/config/ContactDialog.h"
#include "windows/config/DialogBoxes.h"
#include "windows/config/OptionsDialog.h"
#include "windows/config/SignaturesWindow.h"

// The window lives in this stack frame, so *running is valid only during the modal run and goes
// back to null before the window is destroyed. A caller that does not need the pointer passes
// null.
bool runConfigurationWindow(AppServices& app, Window* owner, Window** running) {
    ConfigurationWindow window(app);
    if (running) *running = &window;
    const bool ok = window.run(owner) == 1;
    if (running) *running = nullptr;
    return ok;
}

bool runChatSettingsDialog(AppServices& app, Window* owner) {
    // The dialog gets references to the live chat settings and to the configuration's own lock, so
    // an OK changes the configuration directly.
    ChatSettingsDialog dialog(app.configuration().chat, app.configuration().lock);
    return dialog.run(owner) == 1;
}

bool runOptionsDialog(AppServices& app, Window* owner) {
    OptionsDialog dialog(app.configuration());
    return dialog.run(owner) == 1;
}

void runAboutDialog(AppServices&, Window* owner) {
    AboutBox box;
    box.run(owner);
}

bool runSignaturesWindow(AppServices& app, Window* owner) {
    // A message window may be using a signature being edited.
    if (app.windowRegistry().count() > 0) {
        showMessageBox(app.mainWindowHandle(), "Per accedere alle firme chiudere tutte le altre finestre aperte.", "",
                       MB_ICONERROR);
        return false;
    }
    SignaturesWindow window(app.configuration());
    // The result of the run is not used: whether the signatures changed is read from the window,
    // which therefore has to outlive the run.
    window.run(owner);
    return window.isModified();
}

namespace {

// Saves the book; a failure is told, since the contacts would go at exit
// (they stay in memory for the next save).
bool saveBook(AppServices& app, Window* owner) {
    if (app.saveAddressBook()) return true;
    showMessageBox(owner ? owner->handle() : 0, "Errore durante il salvataggio della rubrica.", "", MB_ICONERROR);
    return false;
}

}  // namespace

void runAddressBookWindow(AppServices& app, Window* owner) {
    AddressBook* book = app.addressBook();
    if (!book) return;
    AddressBookWindow window(*book);
    if (window.run(owner) != 1) return;
    // The left side runs first, so the chat service reloads its contacts only after a successful
    // save, and only if the service exists.
    if (saveBook(app, owner) && app.chat()) app.chat()->reloadContacts();
}

bool addSenderToAddressBook(AppServices& app, Window* owner, const String& name, const String& address) {
    AddressBook* book = app.addressBook();
    if (!book) return false;
    // The sender's name is proposed both as alias and as name, with an empty computer. The same
    // object is refilled after every OK, so a refused entry comes back as it was typed.
    Contact typed{name, name, String(), address};
    for (;;) {
        ContactDialog dialog(typed, "Nuovo Contatto");
        if (dialog.run(owner) != 1) return false;
        typed = dialog.contact();
        if (book->findByAlias(typed.alias.view()) >= 0) {
            showMessageBox(owner ? owner->handle() : 0, "Alias gia' presente.", "", MB_ICONERROR);
            continue;
        }
        // An address already in the book is a question and not an error: Yes leaves the loop and
        // adds the contact, No reopens the dialog, Cancel gives up.
        const int32_t same = book->findByEmail(typed.email.view());
        if (same >= 0) {
            const int answer = showMessageBox(owner ? owner->handle() : 0,
                                              "Indirizzo di posta gia' presente come '" + book->contact(same)->alias +
                                                  "'. Aggiungere comunque?",
                                              BoxCaption::Warning, MB_YESNOCANCEL);
            if (answer == IDCANCEL) return false;
            if (answer == IDNO) continue;
        }
        break;
    }
    if (!book->add(new Contact(typed))) return false;
    // The contact is in the book before the save is tried, so false here does not mean that it was
    // dropped: it stays in memory.
    if (!saveBook(app, owner)) return false;
    if (app.chat()) app.chat()->reloadContacts();
    return true;
}
