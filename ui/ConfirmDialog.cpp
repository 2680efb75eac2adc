/*
 * Fills dialog 103 with a question, an icon and an optional check box. create builds the dialog,
 * during which onInitDialog sets the title and buttons, and only then puts in the message and
 * icon. The check box counts as present when its text is not empty, a rule that setCheckBox,
 * setTextsUtf8 and isChecked share.
 */
#include "ui/ConfirmDialog.h"

#include <QCheckBox>
#include <QLabel>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/Icons.h"
#include "ui/Utf8Text.h"

namespace {
constexpr int kCheck = 1006, kMessage = 1007, kIcon = 1008;
}

int32_t ConfirmDialog::create(MessageLoop* owner, Window* parent, const String& message, int iconKind) {
    int32_t r = createFromResource(owner, parent, 103);
    if (r != 0) return r;
    setItemText(kMessage, message);
    // A kind other than Question or Warning gets the information icon.
    const SystemIcon kind = iconKind == Question ? SystemIcon::Question
                            : iconKind == Warning ? SystemIcon::Warning
                                                  : SystemIcon::Information;
    gui::invoke([&] {
        if (auto* label = qobject_cast<QLabel*>(controlWidget(kIcon))) label->setPixmap(systemIcon(kind).pixmap(label->size()));
    });
    return 0;
}

bool ConfirmDialog::onInitDialog() {
    setText("Conferma");
    // Byte 0xEC is the i with grave accent in Windows-1252, the encoding setItemText expects.
    setItemText(1, "&S\xEC");
    setItemText(2, "&No");
    checkItem(kCheck, false);
    return Dialog::onInitDialog();
}

void ConfirmDialog::setCheckBox(bool ticked, const String& text) {
    QString t = toQt(text);
    gui::invoke([&] {
        if (auto* box = qobject_cast<QCheckBox*>(controlWidget(kCheck))) {
            box->setChecked(ticked);
            box->setText(t);
            box->setVisible(!t.isEmpty());
        }
    });
}

// Call this after setCheckBox: a box whose text is still empty is left as it is.
void ConfirmDialog::setTextsUtf8(const String& message, const String& checkText) {
    setItemTextUtf8(kMessage, message);
    QString t = toQtUtf8(checkText);
    gui::invoke([&] {
        if (auto* box = qobject_cast<QCheckBox*>(controlWidget(kCheck)))
            if (!box->text().isEmpty()) box->setText(t);   // a box set to show by setCheckBox
    });
}

bool ConfirmDialog::isChecked() const {
    bool checked = false;
    gui::invoke([&] {
        // A box without text is hidden, so it reads as unchecked even if it was ticked.
        if (auto* box = qobject_cast<QCheckBox*>(controlWidget(kCheck))) checked = !box->text().isEmpty() && box->isChecked();
    });
    return checked;
}
