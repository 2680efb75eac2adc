#pragma once
// The message box of the whole program on Qt: the MB_ buttons, icons and
// default button, Italian button texts, and the ID results. Called on any
// thread: the box is shown on the GUI thread and the caller keeps handling
// its own messages until the user answers.
#include "base/MessageBox.h"

class QtMessageBoxHandler : public MessageBoxHandler {
public:
    int show(uint64_t owner, const String& text, const String& caption, uint32_t flags) override;
};

// Installs the Qt box as the program's message box.
void installQtMessageBox();
