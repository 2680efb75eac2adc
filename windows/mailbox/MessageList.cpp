#include "windows/mailbox/MessageList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/ListViewWidget.h"

namespace {

ListViewWidget* viewOf(QWidget* widget) { return dynamic_cast<ListViewWidget*>(widget); }

// Shares of the list's width, in the column order.
constexpr int kColumnShares[MailboxColumn::Count] = {5, 38, 15, 15, 15, 8};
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
    for (int c = 0; c < MailboxColumn::Count; ++c)
        insertColumn(c, kColumnTitles[c], 0, false);
    gui::invoke([&] {
        ListViewWidget* v = viewOf(controlWidget());
        if (!v)
            return;
        // The frame's width: the viewport of a list never shown has no size yet.
        int width = v->width() - 2 * v->frameWidth();
        for (int c = 0; c < MailboxColumn::Count; ++c)
            v->header()->resizeSection(c, width * kColumnShares[c] / 100);
    });
}

void MessageList::addRow(MailboxRow row) {
    auto record = std::make_unique<MailboxRow>(std::move(row));
    MailboxRow* shown = record.get();
    auto [it, added] = rows_.insert_or_assign(shown->number, std::move(record));
    (void)it;
    (void)added;
    waiting_.push_back(shown);
    if (!isBound()) {
        flushRows();
    } else if (!timerRunning_) {
        timerRunning_ = true;
        setTimer(kRowTimer, kRowPeriodMs);
    }
}

void MessageList::flushRows() {
    if (timerRunning_) {
        timerRunning_ = false;
        killTimer(kRowTimer);
    }
    if (waiting_.empty())
        return;
    // The texts are converted here, on the window thread; the GUI thread
    // only takes the finished rows.
    std::vector<ListViewModel::Row> batch(waiting_.size());
    for (size_t i = 0; i < waiting_.size(); ++i) {
        const MailboxRow& r = *waiting_[i];
        ListViewModel::Row& out = batch[i];
        out.key = static_cast<uint32_t>(r.number);
        out.texts.reserve(MailboxColumn::Count);
        for (const String& text : r.columnTexts())
            out.texts.push_back(toQt(text));
        out.images.assign(1, r.isNews() ? kNewsRowImage : kMailRowImage);
    }
    waiting_.clear();
    gui::invoke([&] {
        if (ListViewModel* m = listModel())
            m->insertRows(-1, std::move(batch));
    });
}

void MessageList::onTimer(uintptr_t timerId) {
    if (timerId == kRowTimer)
        flushRows();
    else
        ListView::onTimer(timerId);
}

void MessageList::clearRows() {
    waiting_.clear();
    if (timerRunning_) {
        timerRunning_ = false;
        killTimer(kRowTimer);
    }
    deleteAll();
    rows_.clear();
}

bool MessageList::removeRow(int32_t number) {
    flushRows();
    bool removed = false;
    gui::invoke([&] {
        ListViewModel* m = listModel();
        if (m)
            removed = m->removeRow(m->findKey(static_cast<uint32_t>(number)));
    });
    rows_.erase(number);
    return removed;
}

const MailboxRow* MessageList::row(int32_t number) const {
    auto it = rows_.find(number);
    return it == rows_.end() ? nullptr : it->second.get();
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
    const_cast<MessageList*>(this)->flushRows();
    return findByKey(static_cast<uint32_t>(number));
}

int32_t MessageList::numberAt(int index) const {
    const_cast<MessageList*>(this)->flushRows();
    return static_cast<int32_t>(getItemKey(index));
}

std::vector<int32_t> MessageList::selectedNumbers() const {
    const_cast<MessageList*>(this)->flushRows();
    std::vector<int32_t> numbers;
    gui::invoke([&] {
        ListViewWidget* v = viewOf(controlWidget());
        if (!v)
            return;
        std::vector<int> indexes;
        for (const QModelIndex& i : v->selectionModel()->selectedRows())
            indexes.push_back(i.row());
        std::sort(indexes.begin(), indexes.end());
        for (int i : indexes)
            numbers.push_back(static_cast<int32_t>(v->listModel()->row(i)->key));
    });
    return numbers;
}

int MessageList::selectedCount() const {
    int n = 0;
    gui::invoke([&] {
        if (ListViewWidget* v = viewOf(controlWidget()))
            n = static_cast<int>(v->selectionModel()->selectedRows().size());
    });
    return n;
}

void MessageList::selectOnly(int index) {
    flushRows();
    gui::invoke([&] {
        ListViewWidget* v = viewOf(controlWidget());
        if (!v)
            return;
        QItemSelectionModel* s = v->selectionModel();
        if (index < 0 || index >= v->model()->rowCount()) {
            s->clearSelection();
            return;
        }
        QModelIndex at = v->model()->index(index, 0);
        s->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        v->scrollTo(at);
    });
}

void MessageList::deselectAll() {
    gui::invoke([&] {
        if (ListViewWidget* v = viewOf(controlWidget()))
            v->selectionModel()->clearSelection();
    });
}

int MessageList::focusedIndex() const {
    int index = -1;
    gui::invoke([&] {
        ListViewWidget* v = viewOf(controlWidget());
        if (v && v->currentIndex().isValid())
            index = v->currentIndex().row();
    });
    return index;
}

void MessageList::clearFocus() {
    gui::invoke([&] {
        if (ListViewWidget* v = viewOf(controlWidget()))
            v->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    });
}

void MessageList::reorderRows() {
    ListViewModel* m = listModel();
    if (!m)
        return;
    const int n = m->count();
    // Each row's record is looked up once; the comparisons read the records only.
    std::vector<const MailboxRow*> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto it = rows_.find(static_cast<int32_t>(m->row(i)->key));
        records[static_cast<size_t>(i)] = it == rows_.end() ? nullptr : it->second.get();
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    const int column = sortedColumn_;
    const bool descending = descending_;
    static const MailboxRow empty;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const MailboxRow* ra = records[static_cast<size_t>(a)];
        const MailboxRow* rb = records[static_cast<size_t>(b)];
        int c = compareRows(ra ? *ra : empty, rb ? *rb : empty, column);
        return descending ? c > 0 : c < 0;
    });
    m->reorder(order);
}

void MessageList::sortByColumn(int column, bool descending) {
    flushRows();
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

int MessageList::findSubject(const String& upperText, int from) const {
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
            subject = it->second->subject;
            subject.upper();
            if (subject.find(upperText.view()) >= 0)
                found = i;
        }
    });
    return found;
}

intptr_t MessageList::onReflectedNotify(int code, const NotifyRecord& record) {
    if (code == LVN_COLUMNCLICK) {
        const int column = record.subItem;
        bool descending = column == sortedColumn_ && !descending_;
        sortByColumn(column, descending);
        return 0;
    }
    return 0;
}
