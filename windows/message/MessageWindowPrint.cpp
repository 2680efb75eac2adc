// Printing and the print preview of the window's message, through the
// framework's print service (the desktop has no "print" verb for a file).
#include "ui/PrintService.h"
#include "windows/message/MessageWindow.h"
#include "windows/message/PrintPage.h"

PrintFields MessageWindow::printFields() {
    const MessageDraft d = draft();
    PrintFields f;
    f.date = d.date;
    f.sender = forms_.headerSenderForm(d.sender, d.news);
    f.to = forms_.recipientForms(d.recipientsOf(RecipientTo), d.news, ", ");
    f.cc = forms_.recipientForms(d.recipientsOf(RecipientCc), d.news, ", ");
    f.subject = d.subject;
    f.text = d.text;
    return f;
}

void MessageWindow::print(bool preview) {
    const PrintFields f = printFields();
    const String page = printPage(f);
    const String title = programText(f.subject);
    if (preview) print::previewPage(this, title, page);
    else print::printPage(this, title, page);
}
