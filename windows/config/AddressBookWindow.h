#pragma once
// The address book window (dialog 509 "Rubrica"): the contacts are edited as
// rows of its list and written back to the book, in the list's order, only
// when the user accepts the changes on closing.

#include "ui/Dialog.h"
#include "ui/ListView.h"
#include <QToolBar>   // Toolbar keeps a QPointer to it
#include "ui/Toolbar.h"

class AddressBook;
struct Contact;

// E-mail cells compare domain first, so one domain's addresses stay together.
class ContactList : public ListView {
public:
    static constexpr int kEmailColumn = 3;
    int compareItems(int column, int rowA, int rowB) override;
    // "mario@example.it" gives "example.it@mario".
    static String domainFirst(const String& address);
};

class AddressBookWindow : public Dialog {
public:
    explicit AddressBookWindow(AddressBook& book);
    // 1 when the changes were accepted (the book now holds the rows), else 2.
    int32_t run(Window* owner);

    enum Command { New = 1513, Properties = 1521, Delete = 1522, Close = 40544 };
    static constexpr int kList = 1512;

    bool onInitDialog() override;
    void onSize(uintptr_t kind, intptr_t lParam, int height) override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    void onOk() override;
    void onCancel() override;
    void onClose() override;
    ListView& list() { return list_; }

private:
    void setRow(int row, const Contact& contact);
    Contact rowContact(int row) const;
    void newContact();
    void editSelected();
    void deleteSelected();
    void close();

    AddressBook& book_;
    ContactList list_;
    Toolbar toolbar_;
    bool modified_ = false;
};
