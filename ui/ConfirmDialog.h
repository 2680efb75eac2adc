#pragma once
// Dialog 103: a yes/no question with a system icon and an optional check
// box. runModal: 1 for "&Sì", 2 for "&No", Esc or the close box.
#include "ui/Dialog.h"

class ConfirmDialog : public Dialog {
public:
    enum IconKind { Question = 1, Warning = 2, Information = 3 };
    int32_t create(MessageLoop* owner, Window* parent, const String& message, int iconKind);
    bool onInitDialog() override;
    // The check box shows only when the text is not empty.
    void setCheckBox(bool ticked, const String& text);
    // The question and the check box's text (when setCheckBox made it show)
    // as message text, UTF-8 (ui/Utf8Text.h): for questions that name a
    // message's sender.
    void setTextsUtf8(const String& message, const String& checkText);
    bool isChecked() const;
};
