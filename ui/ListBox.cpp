/*
 * Gives the program's threads access to Qt's list and combo widgets by index. Each method packs
 * its whole widget access into one gui::invoke, so the range check and the action that follows see
 * the same entries. Results come back through captured locals whose starting values (-1, 0, false,
 * empty) are the answer when the widget is missing, is of another class or the GUI layer is not
 * running. Changes of selection or current entry made here are wrapped in a QSignalBlocker, so
 * handlers connected to the widget's signals do not run for them.
 */
#include "ui/ListBox.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVariant>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"

namespace {
QListWidget* listOf(QWidget* w) { return qobject_cast<QListWidget*>(w); }
QComboBox* comboOf(QWidget* w) { return qobject_cast<QComboBox*>(w); }
// The owner's value sits under a role of its own, apart from the roles Qt uses for text and icon.
constexpr int kDataRole = Qt::UserRole + 1;

// Binary search for the place after the last entry that is not greater, so entries equal but for
// case keep the order they were added in. With "apple", "Bob", "cat" and the new text "bob": mid 1
// is equal, low becomes 2; mid 2 is greater, high becomes 2; the result is 2. The existing entries
// must already be in this order.
template <class CountFn, class TextFn>
int sortedPosition(int n, const String& text, CountFn, TextFn textAt) {
    int low = 0, high = n;
    while (low < high) {
        int mid = (low + high) / 2;
        if (compareIgnoreCase(fromQt(textAt(mid)).view(), text.view()) <= 0) low = mid + 1;
        else high = mid;
    }
    return low;
}
}  // namespace

// The position is found and used within the same hand-over, so no other operation can shift the
// entries in between. An unsorted list appends. The index holds only until the next insertion or
// deletion before it.
int ListBox::addString(const String& text) {
    int index = -1;
    QString t = toQt(text);
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l) return;
        index = l->count();
        if (l->property("kestoSorted").toBool())
            index = sortedPosition(l->count(), text, 0, [l](int i) { return l->item(i)->text(); });
        l->insertItem(index, t);
    });
    return index;
}

int ListBox::count() const {
    int n = 0;
    gui::invoke([&] {
        if (QListWidget* l = listOf(controlWidget())) n = l->count();
    });
    return n;
}

bool ListBox::deleteString(int index) {
    bool ok = false;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l || index < 0 || index >= l->count()) return;
        QSignalBlocker quiet(l);
        // takeItem removes the entry from the widget and passes ownership to the caller, so it has
        // to be deleted here.
        delete l->takeItem(index);
        ok = true;
    });
    return ok;
}

int ListBox::currentIndex() const {
    // The selected entry: the focus mark alone (Qt puts it on the first
    // entry when the list gets the focus) is not a choice.
    int index = -1;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l) return;
        const QList<QListWidgetItem*> selected = l->selectedItems();
        if (selected.isEmpty()) return;
        // With several entries selected the current one wins if it is among them; otherwise the
        // first one Qt lists is taken.
        index = selected.contains(l->currentItem()) ? l->currentRow() : l->row(selected.front());
    });
    return index;
}

bool ListBox::setCurrentIndex(int index) {
    bool ok = false;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l) return;
        QSignalBlocker quiet(l);
        // Any index out of range clears both the current row and the selection, and the result is
        // false, also for an intended -1.
        if (index < 0 || index >= l->count()) {
            l->setCurrentRow(-1);
            l->clearSelection();
            return;
        }
        l->setCurrentRow(index);
        l->scrollToItem(l->item(index));
        ok = true;
    });
    return ok;
}

void ListBox::deleteAll() {
    gui::invoke([&] {
        if (QListWidget* l = listOf(controlWidget())) {
            QSignalBlocker quiet(l);
            l->clear();
        }
    });
}

// Counts UTF-16 units of the Qt text. An existing empty entry gives 0, which -1 for a bad index
// keeps distinct.
int ListBox::textLength(int index) const {
    int n = -1;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (l && index >= 0 && index < l->count()) n = static_cast<int>(l->item(index)->text().size());
    });
    return n;
}

// A bad index gives an empty string, the same as an empty entry; textLength tells the two apart.
String ListBox::itemText(int index) const {
    QString t;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (l && index >= 0 && index < l->count()) t = l->item(index)->text();
    });
    return fromQt(t);
}

bool ListBox::setItemData(int index, intptr_t value) {
    bool ok = false;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l || index < 0 || index >= l->count()) return;
        l->item(index)->setData(kDataRole, QVariant::fromValue<qlonglong>(value));
        ok = true;
    });
    return ok;
}

// An entry whose value was not set also reads 0, because an empty QVariant converts to 0.
intptr_t ListBox::itemData(int index) const {
    intptr_t value = 0;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (l && index >= 0 && index < l->count()) value = static_cast<intptr_t>(l->item(index)->data(kDataRole).toLongLong());
    });
    return value;
}

bool ListBox::isSelected(int index) const {
    bool selected = false;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (l && index >= 0 && index < l->count()) selected = l->item(index)->isSelected();
    });
    return selected;
}

bool ListBox::setSelected(int index, bool selected) {
    bool ok = false;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l || index < 0 || index >= l->count()) return;
        QSignalBlocker quiet(l);
        // Setting the flag on the item is done from code, so the old choice is cleared first to
        // keep at most one entry selected.
        if (selected && l->selectionMode() == QAbstractItemView::SingleSelection) l->clearSelection();
        l->item(index)->setSelected(selected);
        ok = true;
    });
    return ok;
}

std::vector<int> ListBox::selectedIndexes() const {
    std::vector<int> out;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l) return;
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    });
    return out;
}

void ListBox::clearSelection() {
    gui::invoke([&] {
        if (QListWidget* l = listOf(controlWidget())) {
            QSignalBlocker quiet(l);
            l->clearSelection();
        }
    });
}

int ListBox::caretIndex() const {
    int index = -1;
    gui::invoke([&] {
        if (QListWidget* l = listOf(controlWidget())) index = l->currentRow();
    });
    return index;
}

bool ListBox::setCaretIndex(int index) {
    bool ok = false;
    gui::invoke([&] {
        QListWidget* l = listOf(controlWidget());
        if (!l) return;
        QSignalBlocker quiet(l);
        if (index < 0 || index >= l->count()) {
            // NoUpdate moves the focus mark and leaves the selection alone. Every bad index
            // removes the mark, but only -1, the deliberate request for that, reports true.
            l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
            ok = index == -1;
            return;
        }
        l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
        ok = true;
    });
    return ok;
}

// Signals are blocked because Qt makes the first entry put into an empty, non-editable combo box
// current, which would otherwise be announced as a change.
int ComboBox::addString(const String& text) {
    int index = -1;
    QString t = toQt(text);
    gui::invoke([&] {
        QComboBox* c = comboOf(controlWidget());
        if (!c) return;
        QSignalBlocker quiet(c);
        index = c->count();
        if (c->property("kestoSorted").toBool())
            index = sortedPosition(c->count(), text, 0, [c](int i) { return c->itemText(i); });
        c->insertItem(index, t);
    });
    return index;
}

int ComboBox::count() const {
    int n = 0;
    gui::invoke([&] {
        if (QComboBox* c = comboOf(controlWidget())) n = c->count();
    });
    return n;
}

int ComboBox::currentIndex() const {
    int index = -1;
    gui::invoke([&] {
        if (QComboBox* c = comboOf(controlWidget())) index = c->currentIndex();
    });
    return index;
}

bool ComboBox::setCurrentIndex(int index) {
    bool ok = false;
    gui::invoke([&] {
        QComboBox* c = comboOf(controlWidget());
        if (!c) return;
        QSignalBlocker quiet(c);
        // Qt takes -1 as no choice. Out of range indexes are turned into it, so they clear the box
        // and return false.
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        ok = index >= 0 && index < c->count();
    });
    return ok;
}

void ComboBox::deleteAll() {
    gui::invoke([&] {
        if (QComboBox* c = comboOf(controlWidget())) {
            QSignalBlocker quiet(c);
            c->clear();
        }
    });
}

bool ComboBox::setItemData(int index, intptr_t value) {
    bool ok = false;
    gui::invoke([&] {
        QComboBox* c = comboOf(controlWidget());
        if (!c || index < 0 || index >= c->count()) return;
        // Reading must name the same role: without it Qt would use its default user role and not
        // find the value.
        c->setItemData(index, QVariant::fromValue<qlonglong>(value), kDataRole);
        ok = true;
    });
    return ok;
}

intptr_t ComboBox::itemData(int index) const {
    intptr_t value = 0;
    gui::invoke([&] {
        QComboBox* c = comboOf(controlWidget());
        if (c && index >= 0 && index < c->count()) value = static_cast<intptr_t>(c->itemData(index, kDataRole).toLongLong());
    });
    return value;
}
