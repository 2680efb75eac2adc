/*
 * Asks for one line of text through a dialog resource. Both setters end in setEditText and both
 * getters read the same field, so the plain and the UTF-8 forms differ only in conversion.
 */
#include "ui/RequestDialog.h"

#include <QLineEdit>
#include "ui/Cp1252.h"
#include "ui/Utf8Text.h"
#include "ui/GuiThread.h"

namespace {
constexpr int kPrompt = 1005, kEdit = 1004;
}

int32_t RequestDialog::create(MessageLoop* owner, Window* parent, const String& prompt) {
    int32_t r = createFromResource(owner, parent, 102);
    if (r == 0) setItemText(kPrompt, prompt);
    return r;
}

bool RequestDialog::onInitDialog() {
    // Qualified, because RequestDialog's own setText fills the edit field instead of the title.
    Window::setText("Richiesta");
    setItemText(1, "OK");
    setItemText(2, "Annulla");
    return Dialog::onInitDialog();
}

void RequestDialog::setText(const String& text) { setEditText(toQt(text)); }

void RequestDialog::setTextUtf8(const String& utf8) { setEditText(toQtUtf8(utf8)); }

String RequestDialog::getTextUtf8() const { return itemTextUtf8(kEdit); }

void RequestDialog::setEditText(const QString& t) {
    gui::invoke([&] {
        if (auto* edit = qobject_cast<QLineEdit*>(controlWidget(kEdit))) {
            // Set first, since setText drops any selection.
            edit->setText(t);
            edit->selectAll();
            edit->setFocus(Qt::OtherFocusReason);
        }
    });
}

String RequestDialog::getText() const { return itemText(kEdit); }
