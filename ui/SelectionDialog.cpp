/*
 * Shows a list of named entries and returns the pointer stored with the chosen one; the folder and
 * provider pickers are built on it, while the question for a message count uses the request
 * dialog. The calls must come in the order create, addEntry, run, destroy, because entries go
 * straight into the list control and run reads the selection back.
 */
#include "ui/SelectionDialog.h"

#include <climits>
#include "config/Configuration.h"
#include "ui/RequestDialog.h"

namespace {
constexpr int kList = 1547;
}

int32_t SelectionDialog::create(MessageLoop* owner, Window* parent, const String& caption) {
    int32_t r = createFromResource(owner, parent, 536);
    if (r == 0) setText(caption);
    return r;
}

bool SelectionDialog::onInitDialog() {
    list_.attach(this, kList);
    setItemText(1, "OK");
    setItemText(2, "Annulla");
    return Dialog::onInitDialog();
}

void SelectionDialog::addEntry(const String& text, void* item, bool current) {
    // The list is sorted, so this index need not follow the order of calls and may shift with
    // later entries; current_ therefore keeps the item, and run looks up its position.
    const int index = list_.addString(text);
    list_.setItemData(index, reinterpret_cast<intptr_t>(item));
    if (current) current_ = item;
}

void* SelectionDialog::run() {
    if (current_)
        for (int i = 0, n = list_.count(); i < n; ++i)
            if (list_.itemData(i) == reinterpret_cast<intptr_t>(current_)) list_.setCurrentIndex(i);
    list_.setFocus();
    if (runModal() != 1) return nullptr;
    const int selected = list_.currentIndex();
    return selected < 0 ? nullptr : reinterpret_cast<void*>(list_.itemData(selected));
}

intptr_t SelectionDialog::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    if (commandId(wParam) == kList && code == LBN_DBLCLK) {
        onOk();
        return 0;
    }
    return Dialog::onCommand(code, wParam, lParam);
}

// nullptr stands for a failed creation, a cancel and a missing selection alike.
Mailbox* chooseFolder(Window* window, const Configuration& config) {
    SelectionDialog d;
    if (d.create(nullptr, window, "Selezione cartella") != 0) return nullptr;
    for (int i = 0; i < config.mailboxCount(); ++i)
        if (Mailbox* m = config.mailbox(i); m && m->isFolder()) d.addEntry(m->name, m, m == config.mainFolder);
    auto* chosen = static_cast<Mailbox*>(d.run());
    d.destroy();
    return chosen;
}

Provider* chooseProvider(Window* window, const Configuration& config, bool forMail) {
    SelectionDialog d;
    if (d.create(nullptr, window, forMail ? "Selezione provider per posta" : "Selezione provider per newsgroup") != 0)
        return nullptr;
    const Provider* preferred = forMail ? config.defaultMailProvider : config.defaultNewsProvider;
    for (int i = 0; i < config.providerCount(); ++i) {
        Provider* p = config.provider(i);
        if (p && (forMail ? p->hasSmtp() : p->hasNntp())) d.addEntry(p->name, p, p == preferred);
    }
    auto* chosen = static_cast<Provider*>(d.run());
    d.destroy();
    return chosen;
}

// Stops at the first other character: "12abc" gives 12 and "-5" gives 0. The check after each
// digit caps large numbers at INT32_MAX long before the 64-bit n could overflow.
int32_t leadingNumber(const String& text) {
    int64_t n = 0;
    for (int i = 0; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(n);
}

// Also 0 when the dialog cannot be created or the text does not begin with a digit.
int32_t askLastMessageCount(Window* window) {
    RequestDialog d;
    if (d.create(nullptr, window, "Numero ultimi messaggi da leggere") != 0) return 0;
    d.setText("100");
    int32_t count = d.runModal() == 1 ? leadingNumber(d.getText()) : 0;
    d.destroy();
    return count;
}
