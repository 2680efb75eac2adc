/*
 * Keeps the participants directly in the list widget, with no second copy that could differ from
 * it. Each operation looks the widget up anew on the GUI thread and does nothing, or returns an
 * empty or false result, when it is missing. Changes are made with the widget's signals blocked,
 * so they do not look like clicks of the user.
 */
#include "windows/chat/ParticipantList.h"

#include <QListWidget>
#include <QSignalBlocker>
#include "ui/Cp1252.h"
#include "ui/Dialog.h"
#include "ui/GuiThread.h"

namespace {

QListWidget* listOf(Dialog* dialog, int id) { return dialog ? qobject_cast<QListWidget*>(dialog->controlWidget(id)) : nullptr; }

// The entry equal to text ignoring case; -1 when none (GUI thread).
int findEntry(QListWidget* l, const String& text) {
    for (int i = 0; i < l->count(); ++i)
        if (equalsIgnoreCase(fromQt(l->item(i)->text()).view(), text.view())) return i;
    return -1;
}

// Where a sorted list box puts the text (GUI thread).
int sortedPosition(QListWidget* l, const String& text) {
    // Binary search, valid only while the list is sorted ignoring case. For "charlie" in alpha,
    // beta, delta: beta at 1 is smaller, so low = 2; delta at 2 is greater, so high = 2, and the
    // place is 2. An equal text would go behind the existing one.
    int low = 0, high = l->count();
    while (low < high) {
        int mid = (low + high) / 2;
        if (compareIgnoreCase(fromQt(l->item(mid)->text()).view(), text.view()) <= 0) low = mid + 1;
        else high = mid;
    }
    return low;
}

QListWidgetItem* findOrAdd(QListWidget* l, const String& text) {
    // Looks for an equal entry first, so a name that differs only in case gets no second entry and
    // keeps its first spelling.
    int i = findEntry(l, text);
    if (i >= 0) return l->item(i);
    int at = sortedPosition(l, text);
    l->insertItem(at, toQt(text));
    return l->item(at);
}

}  // namespace

int32_t ParticipantList::attach(Dialog* dialog, int controlId) { return box_.attach(dialog, controlId); }

void ParticipantList::noteSender(const String& name) { noteSenders({name}); }

void ParticipantList::noteSenders(const std::vector<String>& names) {
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        if (!l) return;
        QSignalBlocker quiet(l);
        for (const String& name : names) {
            // With nothing selected and senders A, B, C new to the list: A is selected, B finds A
            // selected and clears the selection, C finds none and is selected. The order of the
            // names therefore matters.
            QListWidgetItem* item = findOrAdd(l, name);
            if (l->selectedItems().isEmpty()) item->setSelected(true);
            else if (!item->isSelected()) l->clearSelection();
        }
    });
}

void ParticipantList::addAndSelect(const String& name) {
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        if (!l) return;
        QSignalBlocker quiet(l);
        findOrAdd(l, name)->setSelected(true);
    });
}

// The lambda fills a local by reference, so gui::invoke has to be finished before the return; the
// other methods here rely on this too.
std::vector<String> ParticipantList::selected() const {
    std::vector<String> out;
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        if (!l) return;
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(fromQt(l->item(i)->text()));
    });
    return out;
}

std::vector<String> ParticipantList::entries() const {
    std::vector<String> out;
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        if (!l) return;
        for (int i = 0; i < l->count(); ++i) out.push_back(fromQt(l->item(i)->text()));
    });
    return out;
}

void ParticipantList::clearSelection() {
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        if (!l) return;
        QSignalBlocker quiet(l);
        l->clearSelection();
    });
}

bool ParticipantList::removeCaretEntry() {
    bool removed = false;
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        if (!l || l->currentRow() < 0) return;
        QSignalBlocker quiet(l);
        // takeItem only detaches the item and passes its ownership to the caller, so it must be
        // deleted here.
        delete l->takeItem(l->currentRow());
        removed = true;
    });
    return removed;
}

bool ParticipantList::hasFocus() const {
    bool focus = false;
    gui::invoke([&] {
        QListWidget* l = listOf(box_.dialog(), box_.controlId());
        focus = l && l->hasFocus();
    });
    return focus;
}
