/*
 * Gathers what is missing or doubtful in a draft into one result, then puts it to the user. The
 * checks do not stop at the first finding, so a single box lists them all in the order in which
 * they ran.
 */
#include "windows/message/SendChecks.h"

#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "windows/message/AddressForms.h"
#include "windows/message/MessageControls.h"

namespace {
void note(SendCheckResult& r, std::string_view line, int control, bool error) {
    // An empty text marks the first finding, so the control must be stored before the line is
    // appended.
    if (r.text.isEmpty()) r.firstControl = control;
    r.text += line;
    r.error = r.error || error;
}

bool listed(const std::vector<String>& candidates, const String& text) {
    for (const String& c : candidates)
        if (c.equalsIgnoreCase(text.view())) return true;
    return false;
}
}  // namespace

SendCheckResult checkBeforeSending(const Configuration& config, const MessageDraft& draft,
                                   const std::vector<String>& candidates) {
    SendCheckResult r;
    if (draft.provider.isEmpty()) note(r, "Compilare il nome del server.\n", kProviderBox, true);
    if (draft.sender.isEmpty()) note(r, "Compilare il mittente.\n", kSenderBox, true);
    if (draft.recipients.empty()) note(r, "Compilare il destinatario.\n", kRecipientEntry, true);
    // An empty sender was already reported above as an error, so it gets no second finding here.
    if (!draft.sender.isEmpty() && !config.findSignature(configName(draft.sender).view()))
        note(r, "Il mittente non e' tra le firme disponibili.\n", kSenderBox, false);
    // Text holding an "@" passes as an address without a lookup. Anything else must equal a
    // candidate, ignoring case, and each unknown row adds its own line.
    for (const RecipientRow& row : draft.recipients)
        if (row.text.find('@') < 0 && !listed(candidates, row.text))
            note(r, ("'" + programText(row.text) + "' non e' tra i possibili destinatari.\n").view(), kRecipientList, false);
    if (draft.subject.isEmpty()) note(r, "L'oggetto non e' compilato.\n", kSubjectBox, false);
    if (draft.text.isEmpty()) note(r, "Il testo non e' compilato.\n", kTextBox, false);
    return r;
}

bool confirmSendChecks(uint64_t owner, const SendCheckResult& result) {
    if (result.passed()) return true;
    // One error is enough to refuse, and the box then shows the warnings beside it without asking
    // anything.
    if (result.error) {
        showMessageBox(owner, result.text, "", MB_ICONERROR);
        return false;
    }
    return showMessageBox(owner, result.text + "\nProseguire?", "Conferma", MB_ICONWARNING | MB_YESNO) == IDYES;
}
