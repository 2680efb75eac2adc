/*
 * Lets the user edit the contacts of an address book as rows of a sortable list. The rows are
 * filled from the book once, when the dialog initialises; from then on they are the working copy,
 * and the commands that create, edit and delete touch the rows and set a modified flag. Closing
 * with changes asks whether to keep them, and a yes empties the book and refills it from the rows.
 * The result of the modal run tells the caller whether that happened.
 */
#include "windows/config/AddressBookWindow.h"

#include "config/AddressBook.h"
#include "ui/VirtualKeys.h"
#include "windows/config/ListWindowLayout.h"
#include "windows/config/ContactDialog.h"
#include "windows/config/DialogBoxes.h"

namespace {

constexpr int kResource = 509;
constexpr int kRowImages = 529;
constexpr int kRowImage = 14;

}  // namespace

// A text without '@' comes back unchanged and so sorts by its full text among the domains.
String ContactList::domainFirst(const String& address) {
    const int at = address.find('@');
    if (at < 0) return address;
    return address.mid(at + 1) + "@" + address.left(at);
}

int ContactList::compareItems(int column, int rowA, int rowB) {
    if (column != kEmailColumn) return ListView::compareItems(column, rowA, rowB);
    return compareIgnoreCase(domainFirst(getItemText(rowA, column)).view(),
                             domainFirst(getItemText(rowB, column)).view());
}

AddressBookWindow::AddressBookWindow(AddressBook& book) : book_(book) {}

int32_t AddressBookWindow::run(Window* owner) {
    // A dialog that cannot be created gives the same 2 as a run without accepted changes, so the
    // caller saves nothing.
    if (createFromResource(nullptr, owner, kResource) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool AddressBookWindow::onInitDialog() {
    toolbar_.create(*this, 0, 1);
    const int standard = toolbar_.addStandardBitmap(IDB_STD_LARGE_COLOR);
    for (auto [image, command] : {std::pair{standard + STD_FILENEW, int(New)},
                                  std::pair{standard + STD_PROPERTIES, int(Properties)},
                                  std::pair{standard + STD_DELETE, int(Delete)}})
        toolbar_.addButton(image, command, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    // The toolbar needs its final height before the list is placed under it.
    toolbar_.autoSize();
    placeListBelowToolbar(*this, toolbar_, kList);

    list_.attach(this, kList);
    list_.setImageList(kRowImages, 16, ListView::Small);
    list_.addKeyCommand(VK_INSERT, New);
    list_.addKeyCommand(VK_DELETE, Delete);
    list_.insertColumn(0, "Alias", 15, true);
    list_.insertColumn(1, "Nome", 30, true);
    list_.insertColumn(2, "Computer", 20, true);
    list_.insertColumn(3, "e-mail", 30, true);
    for (int32_t i = 0; i < book_.count(); ++i) {
        const int row = list_.insertItem(-1);
        list_.setItemImage(row, 0, kRowImage);
        setRow(row, *book_.contact(i));
    }
    // Sorting comes before selecting, so the selected row 0 is the first of the sorted list and
    // not the first contact of the book.
    list_.sortBy(0, 1);
    list_.setFocus();
    list_.selectItem(0);
    return true;
}

void AddressBookWindow::setRow(int row, const Contact& c) {
    list_.setItemText(row, 0, c.alias);
    list_.setItemText(row, 1, c.name);
    list_.setItemText(row, 2, c.computer);
    list_.setItemText(row, 3, c.email);
}

// The reverse of setRow(). The values fill Contact by position, so the columns must stay in the
// order alias, name, computer, e-mail in both methods.
Contact AddressBookWindow::rowContact(int row) const {
    return Contact{list_.getItemText(row, 0), list_.getItemText(row, 1), list_.getItemText(row, 2),
                   list_.getItemText(row, 3)};
}

void AddressBookWindow::newContact() {
    // A refused alias brings the dialog back with what was typed, on the alias.
    Contact typed;
    for (;;) {
        ContactDialog dialog(typed);
        if (dialog.run(this) != 1) return;
        typed = dialog.contact();
        bool taken = false;
        // The rows are searched and not the book, so that contacts added since the window opened
        // count as taken too. Case is ignored: "Mario" refuses "mario".
        for (int row = 0; row < list_.count() && !taken; ++row)
            taken = list_.getItemText(row, 0).equalsIgnoreCase(typed.alias.view());
        if (!taken) break;
        showError(*this, "Alias gia' presente.", BoxCaption::None);
    }
    const int row = list_.insertItem(-1);
    list_.setItemImage(row, 0, kRowImage);
    setRow(row, typed);
    list_.selectItem(row);
    modified_ = true;
}

void AddressBookWindow::editSelected() {
    const int row = list_.firstSelected();
    if (row < 0) return;
    ContactDialog dialog(rowContact(row));
    if (dialog.run(this) != 1) return;
    setRow(row, dialog.contact());
    modified_ = true;
}

void AddressBookWindow::deleteSelected() {
    const int row = list_.firstSelected();
    if (row < 0 || !askYesNo(*this, "Vuoi eliminare il contatto selezionato?")) return;
    list_.deleteItem(row);
    const int n = list_.count();
    // Selects the row that moved into the gap, or the last one. With three rows, deleting row 1
    // selects the new row 1; deleting row 2 leaves n = 2 and selects row 1.
    if (n > 0) list_.selectItem(row < n ? row : n - 1);
    modified_ = true;
}

void AddressBookWindow::close() {
    if (!modified_) return endModal(2);
    const int answer = showBox(*this, "La rubrica e' stata modificata. Salvare le modifiche?", BoxCaption::Warning,
                               MB_ICONWARNING | MB_YESNOCANCEL);
    // Cancel keeps the window open with the edited rows intact.
    if (answer == IDCANCEL) return;
    if (answer == IDNO) return endModal(2);
    // The old contacts must go first, or each would stand in the book beside its copy from the
    // rows.
    book_.clear();
    for (int row = 0; row < list_.count(); ++row) book_.add(new Contact(rowContact(row)));
    endModal(1);
}

intptr_t AddressBookWindow::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    switch (commandId(wParam)) {
    case New: newContact(); return 0;
    case Properties: editSelected(); return 0;
    case Delete: deleteSelected(); return 0;
    case Close: close(); return 0;
    default: return Dialog::onCommand(code, wParam, lParam);
    }
}

intptr_t AddressBookWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    // A double click below the last row carries item -1 and must not edit the selected contact.
    if (controlId == kList && code == NM_DBLCLK && record.item >= 0) {
        editSelected();
        return 0;
    }
    return Dialog::onNotify(controlId, code, control, record);
}

void AddressBookWindow::onOk() { editSelected(); }
// Cancel and the close box both go through close(), so neither skips the question about unsaved
// changes.
void AddressBookWindow::onCancel() { close(); }
void AddressBookWindow::onClose() { close(); }

void AddressBookWindow::onSize(uintptr_t kind, intptr_t lParam, int height) {
    Dialog::onSize(kind, lParam, height);
    placeListBelowToolbar(*this, toolbar_, kList);
}
