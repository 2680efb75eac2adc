#pragma once
// Dialog 510 "Contatto": moves one contact's four texts between its edits
// and its caller, which does every check.

#include "config/Contact.h"
#include "ui/Dialog.h"

class ContactDialog : public Dialog {
public:
    explicit ContactDialog(const Contact& contact, const String& caption = String())
        : contact_(contact), caption_(caption) {}
    // 1 OK, 2 Annulla.
    int32_t run(Window* owner);
    const Contact& contact() const { return contact_; }

    bool onInitDialog() override;
    void onOk() override;

    enum Control { Alias = 1511, Name = 1513, Email = 1515, Computer = 1514 };

private:
    Contact contact_;
    String caption_;   // "" keeps the resource's "Contatto"
};
