// The attachment commands, the right-button word of the text and the
// sender's entry in the address book: quick work on the window's thread.
#include <algorithm>
#include <cerrno>
#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "config/AddressBook.h"
#include "config/FileCopy.h"
#include "windows/AppServices.h"
#include "mail/Address.h"
#include "mail/DisplayText.h"
#include "ui/FileDialogs.h"
#include "ui/FileRunner.h"
#include "ui/Menu.h"
#include "windows/Entries.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageWindow.h"
#include "windows/message/TextEditorLauncher.h"
#include "windows/message/WordAtCaret.h"

namespace {
// The longest name the save dialog is preset to.
constexpr int kMaxPathLength = 260;
// The "Apri ..." entry of the text's popup menu.
constexpr int kCmdOpenWord = 1;

String fileNameOf(const String& path) {
    int slash = path.rfind("/");
    return slash < 0 ? path : path.mid(slash + 1);
}

// The name the save dialog starts on for a received file: the sender wrote
// it, so only its last part counts (a "/" or "\\" in it would otherwise pick
// the folder the file lands in).
String offeredName(const String& name) {
    const int slash = std::max(name.rfind("/"), name.rfind("\\"));
    String last = slash < 0 ? name : name.mid(slash + 1);
    if (last.equals(".") || last.equals("..")) last.clear();
    return last.left(kMaxPathLength);
}
}  // namespace

int MessageWindow::selectedAttachment(String& name, String& path) {
    const int row = attachments_.firstSelected();
    if (row < 0) return -1;
    name = attachments_.getItemText(row, kAttachmentNameColumn);
    path = attachmentPath(row);
    return path.isEmpty() ? -1 : row;
}

void MessageWindow::attachFiles() {
    std::vector<String> paths;
    if (!chooseFilesToOpen(this, paths, {{"*.*", "*.*"}}, "")) return;
    for (const String& path : paths) {
        // The name is the file system's bytes; the list shows it (and the
        // message carries it) as text.
        const String name = displayText(fileNameOf(path).view());
        FileStream file;
        if (!file.open(path, FileStream::ReadShared)) {
            showMessageBox(handle(), "Impossibile aprire il file '" + programText(name) + "'.", "Errore", MB_ICONERROR);
            continue;
        }
        addAttachmentRow(String::fromInt(file.size()), name, path);
    }
}

void MessageWindow::openAttachment() {
    String name, path;
    if (selectedAttachment(name, path) < 0) return;
    if (showMessageBox(handle(), "L'apertura di un file pu\xF2 causare un'infezione da virus. Continuare?", "Avviso",
                       MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    runFile(path, "open");
}

void MessageWindow::openAttachmentAsText() {
    String name, path;
    if (selectedAttachment(name, path) < 0) return;
    if (int error = startTextEditor(path))
        showMessageBox(handle(), "Apertura fallita. Errore n. " + String::fromInt(error), "Errore", MB_ICONERROR);
}

void MessageWindow::saveAttachment() {
    String name, path;
    if (selectedAttachment(name, path) < 0) return;
    String target = offeredName(name);
    if (!chooseFileToSave(this, target, {{"*.*", "*.*"}}, "")) return;
    if (!copyFileAtomically(path, target, 0644))
        showMessageBox(handle(), "Copia fallita.", "Errore", MB_ICONERROR);
}

void MessageWindow::offerWordOfText() {
    String word = text_.selectedText();
    if (word.isEmpty()) word = wordAtCaret(text_.text(), text_.selectionStart());
    if (word.isEmpty()) return;
    Menu menu;
    if (!menu.createPopup() || !menu.appendItem(kCmdOpenWord, "Apri " + word)) return;
    if (menu.popupAtCursor(*this, -1, true) != kCmdOpenWord) return;
    if (showMessageBox(handle(), "Questa operazione pu\xF2 causare un'infezione da virus. Continuare?", "Avviso",
                       MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    runFile(word, "open");
}

void MessageWindow::addSenderToBook() {
    // The address book is the program's own (Windows-1252).
    const String sender = programText(senderBox_.textUtf8());
    // Name and alias start as the address book would show the sender.
    const AddressBook* book = app_.addressBook();
    const String name = book ? book->contactDisplayName(sender, true) : sender;
    if (addSenderToAddressBook(app_, this, name, extractAddress(sender.view()))) applyNewsMode(news_);
}
