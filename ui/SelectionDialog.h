#pragma once
// Dialog 536: pick one entry of a sorted list (double click = OK), and the
// pickers built on it and on the request dialog.
#include "ui/Dialog.h"
#include "ui/ListBox.h"

class Configuration;
class Mailbox;
class Provider;

class SelectionDialog : public Dialog {
public:
    int32_t create(MessageLoop* owner, Window* parent, const String& caption);
    // The entry marked current is selected when the dialog runs.
    void addEntry(const String& text, void* item, bool current);
    // The selected entry's item after OK; nullptr after Annulla or without a selection.
    void* run();
    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    ListBox& list() { return list_; }

private:
    ListBox list_;
    void* current_ = nullptr;
};

// "Selezione cartella": the folders in configuration order, mainFolder selected.
Mailbox* chooseFolder(Window* window, const Configuration& config);
// For mail the providers with an active SMTP server (defaultMailProvider
// selected), otherwise those with an active NNTP server (defaultNewsProvider).
Provider* chooseProvider(Window* window, const Configuration& config, bool forMail);
// "Numero ultimi messaggi da leggere", initially "100"; 0 when cancelled.
int32_t askLastMessageCount(Window* window);
// The leading decimal number of a text; 0 when it does not begin with a digit.
int32_t leadingNumber(const String& text);
