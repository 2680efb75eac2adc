/*
 * Pairs two stores by message number: the records in rows_ and the rows of the list widget, whose
 * keys are those numbers. New rows go into the map at once but reach the widget through a queue,
 * so code that needs the complete shown order flushes that queue first. Order and position come
 * from the widget's model, read inside gui::invoke, and content comes from the map. Sorting
 * computes a new order from the records and passes it to the model, leaving the map alone.
 */
#include "windows/mailbox/MessageList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <thread>
#include "mail/DisplayText.h"
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/ListViewWidget.h"

namespace {

// Null for a null widget as well as for one of another type, so callers test the result before
// using it.
ListViewWidget* viewOf(QWidget* widget) { return dynamic_cast<ListViewWidget*>(widget); }

// Shares of the list's width, in the column order.
// "N." holds the row's icon beside the number: 8 % rather than 5 % (taken
// from "Oggetto"), so that five digits are not cut at the usual width.
constexpr int kColumnShares[MailboxColumn::Count] = {8, 35, 15, 15, 15, 8};
const char* const kColumnTitles[MailboxColumn::Count] = {"N.", "Oggetto", "Mittente", "Destinatario", "Data", "Byte"};

}  // namespace

int32_t MessageList::attachList(Dialog* dialog, int controlId) {
    int32_t result = attach(dialog, controlId);
    if (result == 0)
        setImageList(529, 16, Small);
    return result;
}

ListViewModel* MessageList::listModel() const {
    ListViewWidget* v = viewOf(controlWidget());
    return v ? v->listModel() : nullptr;
}

void MessageList::addColumns() {
    for (int c : {MailboxColumn::Subject, MailboxColumn::Sender, MailboxColumn::Recipient})
        setColumnUtf8(c);
    // The shares add up to 96, leaving 4 % of the width unassigned.
    for (int c = 0; c < MailboxColumn::Count; ++c)
        insertColumn(c, kColumnTitles[c], kColumnShares[c], true);
}

// Number, icon and texts are taken before the record is moved into the map. A repeated number
// would replace the record yet still queue another row, so numbers must be unique.
void MessageList::addRow(MailboxRow row) {
    int32_t number = row.number;
    int image = row.isNews() ? kNewsRowImage : kMailRowImage;
    std::vector<String> texts = row.columnTexts();
    rows_.insert_or_assign(number, std::move(row));
    queueRow(std::move(texts), static_cast<Key>(number), image);
}

void MessageList::clearRows() {
    deleteAll();
    rows_.clear();
}

// Afterwards row() returns null and rowCount() is 0 although the widget still has rows, so lookups
// by key must accept a missing record.
void MessageList::releaseRecords() {
    flushRows();
    auto records = std::make_shared<decltype(rows_)>(std::move(rows_));
    rows_.clear();
    std::thread([records]() mutable { records.reset(); }).detach();
}

bool MessageList::removeRow(int32_t number) {
    bool removed = deleteItem(indexOf(number));
    rows_.erase(number);
    return removed;
}

// The pointer survives the insertion of other rows, but not the removal of this one or a clear.
const MailboxRow* MessageList::row(int32_t number) const {
    auto it = rows_.find(number);
    return it == rows_.end() ? nullptr : &it->second;
}

std::vector<int32_t> MessageList::numbersInOrder() const {
    const_cast<MessageList*>(this)->flushRows();
    std::vector<int32_t> numbers;
    gui::invoke([&] {
        ListViewModel* m = listModel();
        if (!m)
            return;
        numbers.reserve(static_cast<size_t>(m->count()));
        for (int i = 0; i < m->count(); ++i)
            numbers.push_back(static_cast<int32_t>(m->row(i)->key));
    });
    return numbers;
}

int MessageList::indexOf(int32_t number) const {
    return findByKey(static_cast<Key>(number));
}

int32_t MessageList::numberAt(int index) const {
    return static_cast<int32_t>(getItemKey(index));
}

// Numbers stay valid while rows are deleted or sorted; positions would shift.
std::vector<int32_t> MessageList::selectedNumbers() const {
    std::vector<int32_t> numbers;
    for (int index : selectedRows())
        numbers.push_back(numberAt(index));
    return numbers;
}

void MessageList::selectOnly(int index) {
    clearSelection();
    if (index < 0)
        return;
    selectItem(index);
    setFocusRow(index);
}

void MessageList::reorderRows() {
    ListViewModel* m = listModel();
    if (!m)
        return;
    const int n = m->count();
    // Each row's key is built once; the comparisons read the keys only.
    const int column = sortedColumn_;
    const bool descending = descending_;
    // Stands in for a row without a record, which then sorts as an empty one.
    static const MailboxRow empty;
    std::vector<RowSortKey> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto it = rows_.find(static_cast<int32_t>(m->row(i)->key));
        keys[static_cast<size_t>(i)] = rowSortKey(it == rows_.end() ? empty : it->second, column);
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // Sorts positions, not rows: keys 30, 10, 20 ascending give order {1, 2, 0}. Descending flips
    // the comparison instead of reversing the result, so equal rows keep their present order both
    // ways.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int c = compareSortKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        return descending ? c > 0 : c < 0;
    });
    m->reorder(order);
}

void MessageList::sortByColumn(int column, bool descending) {
    flushRows();
    // Set before the invoke because reorderRows() reads both fields. Column -1 leaves the rows as
    // they stand and hides the arrow.
    sortedColumn_ = column;
    descending_ = descending;
    gui::invoke([&] {
        ListViewWidget* v = viewOf(controlWidget());
        if (!v)
            return;
        if (column >= 0)
            reorderRows();
        v->header()->setSortIndicatorShown(column >= 0);
        if (column >= 0)
            v->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

// Does not wrap: with hits at 2 and 8, from 5 gives 8 and from 9 gives -1.
int MessageList::findSubject(const String& foldedText, int from) const {
    const_cast<MessageList*>(this)->flushRows();
    int found = -1;
    gui::invoke([&] {
        ListViewModel* m = listModel();
        if (!m)
            return;
        String subject;
        for (int i = from < 0 ? 0 : from; i < m->count() && found < 0; ++i) {
            auto it = rows_.find(static_cast<int32_t>(m->row(i)->key));
            if (it == rows_.end())
                continue;
            subject = foldCase(it->second.subject());
            if (subject.find(foldedText.view()) >= 0)
                found = i;
        }
    });
    return found;
}

intptr_t MessageList::onReflectedNotify(int code, const NotifyRecord& record) {
    if (code == LVN_COLUMNCLICK) {
        const int column = record.subItem;
        // Clicking column 1 repeatedly gives ascending, descending, ascending; a different column
        // starts ascending.
        bool descending = column == sortedColumn_ && !descending_;
        sortByColumn(column, descending);
        return 0;
    }
    return 0;
}
