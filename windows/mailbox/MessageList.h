#pragma once
// The mailbox window's message list (list view 1503): the rows' records by
// message number, rows arriving from the worker in batches, the sort of
// the column headers, and the multi-row selection the commands work on.
//
// Every row's key is its message number (unique within one listing). The
// records belong to the window thread; the sort reads them on the GUI thread
// while the window thread waits for it.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>
#include "ui/ListView.h"
#include "windows/mailbox/MailboxRow.h"

class ListViewModel;

class MessageList : public ListView {
public:
    int32_t attachList(Dialog* dialog, int controlId);
    // The six columns at the shares of the width the window gives them.
    void addColumns();

    // A row at the end, shown with the others of the next ~30 ms.
    void addRow(MailboxRow row);
    void flushRows() { flushQueuedRows(); }
    // Removes every row and its record.
    void clearRows();
    // Forgets every record, freeing them on a thread of their own (the
    // window is ending; its widget still shows the rows until it goes).
    void releaseRecords();
    // Removes one row (and its record); false when there is none.
    bool removeRow(int32_t number);

    const MailboxRow* row(int32_t number) const;
    int32_t rowCount() const { return static_cast<int32_t>(rows_.size()); }
    // Message numbers in the order shown.
    std::vector<int32_t> numbersInOrder() const;
    // The position of a message's row, -1 when it has none.
    int indexOf(int32_t number) const;
    int32_t numberAt(int index) const;

    // The selected rows' message numbers, in row order.
    std::vector<int32_t> selectedNumbers() const;
    // Selects only this row, gives it the focus and shows it (-1: none).
    void selectOnly(int index);

    // Sorting by a column (-1: none); a click on the sorted column reverses it.
    void sortByColumn(int column, bool descending);
    int sortedColumn() const { return sortedColumn_; }
    bool sortedDescending() const { return descending_; }
    // First row at or after `from` whose subject contains `foldedText`
    // (display text folded by foldCase, so case does not count); -1.
    int findSubject(const String& foldedText, int from) const;

    intptr_t onReflectedNotify(int code, const NotifyRecord& record) override;

private:
    ListViewModel* listModel() const;   // GUI thread
    void reorderRows();                 // GUI thread

    std::unordered_map<int32_t, MailboxRow> rows_;   // nodes: the records never move
    int sortedColumn_ = -1;
    bool descending_ = false;
};
