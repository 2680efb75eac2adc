// A new message prefilled from outside the program (a mailto: link): the
// recipients as rows of their kinds, the subject, and the text before the
// signature that the new message already holds. The link's values are
// message text (UTF-8), as the recipient rows, the subject and the text are.
#include "windows/message/MessageControls.h"
#include "windows/message/MessageDraft.h"
#include "windows/message/MessageWindow.h"

void MessageWindow::applyPrefill(const MessageWindowParams& prefill) {
    for (const String& a : prefill.to) addRecipientRow(RecipientTo, a);
    for (const String& a : prefill.cc) addRecipientRow(RecipientCc, a);
    for (const String& a : prefill.bcc) addRecipientRow(RecipientBcc, a);
    if (!prefill.subject.isEmpty()) setItemTextUtf8(kSubjectBox, prefill.subject);
    if (!prefill.body.isEmpty()) {
        const String signature = itemTextUtf8(kTextBox);
        setItemTextUtf8(kTextBox, signature.isEmpty() ? prefill.body : prefill.body + "\r\n" + signature.view());
    }
}
