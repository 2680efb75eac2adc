// Windows whose own code has not landed yet. Each window family removes its
// entries from this file when it lands; the file goes when it is empty.
#include <memory>
#include "base/MessageBox.h"
#include "windows/AppServices.h"
#include "windows/Entries.h"

namespace {
void notYetAvailable() {
    showMessageBox(0, "Questa finestra non e' ancora disponibile in questa versione.", "Avviso", MB_ICONINFORMATION);
}
}  // namespace

bool runConfigurationWindow(AppServices&, Window*) { notYetAvailable(); return false; }
bool runChatSettingsDialog(AppServices&, Window*) { notYetAvailable(); return false; }
bool runOptionsDialog(AppServices&, Window*) { notYetAvailable(); return false; }
void runAboutDialog(AppServices&, Window*) { notYetAvailable(); }
bool runSignaturesWindow(AppServices&, Window*) { notYetAvailable(); return false; }
void runAddressBookWindow(AppServices&, Window*) { notYetAvailable(); }
bool addSenderToAddressBook(AppServices&, Window*, const String&, const String&) { notYetAvailable(); return false; }
