#pragma once
// Dialog 102: one line of text to enter. runModal: 1 for OK, 2 for Annulla.
#include "ui/Dialog.h"

class QString;

class RequestDialog : public Dialog {
public:
    int32_t create(MessageLoop* owner, Window* parent, const String& prompt);
    bool onInitDialog() override;
    // The text, all of it selected, so typing replaces it.
    void setText(const String& text);
    String getText() const;
    // The same as UTF-8, for a text searched in messages.
    void setTextUtf8(const String& utf8);
    String getTextUtf8() const;

private:
    void setEditText(const QString& text);
};
