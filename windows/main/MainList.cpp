/*
 * Shows mailboxes as list rows and finds them again by key rather than by position, since sorting
 * moves rows. addRow stores the key, and redraw and setState look it up and do nothing when the
 * row is gone. Sorting by name needs the lookup and configuration to be set; until then the base
 * class compares the texts.
 */
#include "windows/main/MainList.h"

#include "config/Configuration.h"
#include "ui/SelectionDialog.h"
#include "windows/main/MainWindowMessages.h"
#include "windows/main/RowTexts.h"

void MainList::setUpColumns() {
    insertColumn(kName, "Casella", 45, true);
    insertColumn(kCounts, "N.", 17, true);
    insertColumn(kState, "Stato", 35, true);
    setImageList(MainResource::RowIcons, 16, Small);
}

void MainList::addRow(int32_t number, const Mailbox& mailbox, const Configuration& config) {
    const int row = insertItem(-1);
    if (row < 0) return;
    setItemKey(row, static_cast<uint32_t>(number + 1));
    setItemText(row, kName, mailbox.name);
    setItemImage(row, kName, rowIcon(mailbox, config));
    setItemText(row, kCounts, countsText(mailbox.lastTotal, mailbox.newCount()));
    setItemText(row, kState, stateText(mailbox, config));
}

void MainList::redraw(int32_t number, const Mailbox& mailbox, const Configuration& config) {
    const int row = rowOf(number);
    if (row < 0) return;
    setItemText(row, kCounts, countsText(mailbox.lastTotal, mailbox.newCount()));
    setItemText(row, kState, stateText(mailbox, config));
}

void MainList::setState(int32_t number, const String& text) {
    const int row = rowOf(number);
    if (row >= 0) setItemText(row, kState, text);
}

int32_t MainList::selectedNumber() const {
    const int row = firstSelected();
    if (row < 0) return -1;
    // Undo the + 1 of addRow: key 3 is row number 2.
    return static_cast<int32_t>(getItemKey(row)) - 1;
}

int MainList::compareItems(int column, int rowA, int rowB) {
    if (column == kName && lookup_ && config_) {
        // The lookup may return null for a row that has no access object; its name then counts as
        // empty.
        const Mailbox* a = lookup_(static_cast<int32_t>(getItemKey(rowA)) - 1);
        const Mailbox* b = lookup_(static_cast<int32_t>(getItemKey(rowB)) - 1);
        const int ra = sortRank(a, *config_), rb = sortRank(b, *config_);
        // The rank decides first, so names are compared only within the same rank.
        if (ra != rb) return ra < rb ? -1 : 1;
        return compareIgnoreCase(a ? a->name.view() : "", b ? b->name.view() : "");
    }
    if (column == kCounts) {
        // Comparing as numbers puts 9 before 10, which a text comparison would reverse.
        const int32_t a = leadingNumber(getItemText(rowA, column)), b = leadingNumber(getItemText(rowB, column));
        return a < b ? -1 : a > b ? 1 : 0;
    }
    return ListView::compareItems(column, rowA, rowB);
}
