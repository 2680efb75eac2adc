// Printing and the print preview of the window's message.
#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "windows/message/PagePrinter.h"
#include "windows/message/MessageWindow.h"
#include "windows/message/PrintPage.h"

void MessageWindow::print(bool preview) {
    const MessageDraft d = draft();
    PrintFields f;
    f.date = d.date;
    f.sender = forms_.headerSenderForm(d.sender, d.news);
    f.to = forms_.recipientForms(d.recipientsOf(RecipientTo), d.news, ", ");
    f.cc = forms_.recipientForms(d.recipientsOf(RecipientCc), d.news, ", ");
    f.subject = d.subject;
    f.text = d.text;
    const String path = newTempFile("stampa.html");
    if (path.isEmpty() || !writeFileAtomically(path, printPage(f).view(), 0600)) return;
    if (preview) previewPageFile(this, path);
    else printPageFile(this, path);
}
