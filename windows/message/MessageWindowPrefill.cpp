// A new message prefilled from outside the program (a mailto: link): the
// recipients as rows of their kinds, the subject, and the text before the
// signature that the new message already holds. The link's values are the
// program's own text (Windows-1252); the recipient rows hold message text.
#include "windows/message/AddressForms.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageDraft.h"
#include "windows/message/MessageWindow.h"

void MessageWindow::applyPrefill(const MessageWindowParams& prefill) {
    for (const String& a : prefill.to) addRecipientRow(RecipientTo, shownName(a));
    for (const String& a : prefill.cc) addRecipientRow(RecipientCc, shownName(a));
    for (const String& a : prefill.bcc) addRecipientRow(RecipientBcc, shownName(a));
    if (!prefill.subject.isEmpty()) setItemText(kSubjectBox, prefill.subject);
    if (!prefill.body.isEmpty()) {
        const String signature = itemText(kTextBox);
        setItemText(kTextBox, signature.isEmpty() ? prefill.body : prefill.body + "\r\n" + signature.view());
    }
}
