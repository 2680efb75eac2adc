/*
 * Holds the rows behind a list view and answers the view's questions about them from two stores,
 * the packed texts and the image numbers of each row. Changes to rows and columns are bracketed by
 * Qt's begin/end or layout signals, so attached views and persistent indexes stay in step with
 * rows_. Image numbers of cells and headers alike point into the one shared icon list, and a
 * number outside it shows no icon. Large sets of dropped rows are handed to freeRows, which clear
 * and the destructor both use.
 */
#include "ui/ListViewModel.h"

#include <memory>
#include <system_error>
#include <thread>

namespace {

// Rows dropped together beyond this many are freed on a thread of their own:
// freeing 100,000 rows' texts would hold the user interface for a good part
// of a second when a big list closes or empties.
constexpr size_t kFreeApartFrom = 5000;

// Takes over the rows: 4,999 are cleared right here, 5,000 go the threaded way.
void freeRows(std::vector<ListViewModel::Row>&& rows) {
    if (rows.size() < kFreeApartFrom) {
        rows.clear();
        return;
    }
    auto doomed = std::make_shared<std::vector<ListViewModel::Row>>(std::move(rows));
    try {
        std::thread([doomed]() mutable { doomed.reset(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit): the rows go here, slower
        // but freed all the same, and nothing escapes into the event loop.
    }
}

}  // namespace

// Packs the texts behind their end table. For "ab", "" and "cde" the block is 3, then the ends 2,
// 2 and 5 as high and low halves, then "abcde": 1 + 6 + 5 = 12 units. The count sits in one 16-bit
// unit, so a row can hold at most 65,535 texts.
ListViewModel::RowTexts::RowTexts(const std::vector<QString>& texts) {
    const int n = static_cast<int>(texts.size());
    qsizetype length = 1 + 2 * n;
    for (const QString& t : texts) length += t.size();
    block_.reserve(length);
    block_.append(QChar(static_cast<char16_t>(n)));
    uint32_t end = 0;
    for (const QString& t : texts) {
        end += static_cast<uint32_t>(t.size());
        block_.append(QChar(static_cast<char16_t>(end >> 16)));
        block_.append(QChar(static_cast<char16_t>(end & 0xFFFF)));
    }
    for (const QString& t : texts) block_.append(t);
}

// Joins the two halves of an end: 70,000 is stored as 1 and 4,464, since 65,536 + 4,464 = 70,000.
uint32_t ListViewModel::RowTexts::end(int i) const {
    return (uint32_t(block_.at(1 + 2 * i).unicode()) << 16) | block_.at(2 + 2 * i).unicode();
}

QString ListViewModel::RowTexts::at(int column) const {
    if (column < 0 || column >= count()) return QString();
    // A text starts where the one before it ends. In the block of "ab", "" and "cde", column 2
    // starts at 2 and ends at 5, so mid takes 3 units from 1 + 6 + 2 = 9.
    const uint32_t start = column == 0 ? 0 : end(column - 1);
    return block_.mid(1 + 2 * count() + start, end(column) - start);
}

std::vector<QString> ListViewModel::RowTexts::all() const {
    std::vector<QString> texts(static_cast<size_t>(count()));
    for (int c = 0; c < count(); ++c) texts[static_cast<size_t>(c)] = at(c);
    return texts;
}

// One changed text shifts the ends after it, so the row is unpacked, changed and packed anew; the
// cost grows with the whole row's text.
void ListViewModel::RowTexts::set(int column, const QString& text) {
    if (column < 0) return;
    std::vector<QString> texts = all();
    if (texts.size() <= static_cast<size_t>(column)) texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = text;
    *this = RowTexts(texts);
}

ListViewModel::~ListViewModel() {
    freeRows(std::move(rows_));
}

int ListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which row() gives null, so it ends here with an empty
    // value.
    const Row* r = row(index.row());
    if (!r) return {};
    const size_t c = static_cast<size_t>(index.column());
    if (role == Qt::DisplayRole) return r->texts.at(static_cast<int>(c));
    if (role == Qt::DecorationRole) {
        int i = image(index.row(), index.column());
        if (i >= 0 && i < images_.size()) return images_[i];
    }
    return {};
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns()) return {};
    if (role == Qt::DisplayRole) return headers_[static_cast<size_t>(section)];
    if (role == Qt::DecorationRole) {
        int i = headerImages_[static_cast<size_t>(section)];
        if (i >= 0 && i < images_.size()) return images_[i];
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

int ListViewModel::insertColumn(int index, const QString& title) {
    if (index < 0 || index > columns()) index = columns();
    beginInsertColumns({}, index, index);
    headers_.insert(headers_.begin() + index, title);
    headerImages_.insert(headerImages_.begin() + index, -1);
    for (Row& r : rows_) {
        // A row with no text at or beyond the new column needs no shift: at() already returns an
        // empty string there.
        if (index < r.texts.count()) {
            std::vector<QString> texts = r.texts.all();
            texts.insert(texts.begin() + index, QString());
            r.texts = RowTexts(texts);
        }
        // The images move right with their columns.
        if (r.image < 0 && r.images.empty()) continue;
        // Slot 0 of images is only a placeholder, as the first column's image lives in r.image. It
        // is put in place for the shift and taken out again: image 4 with a column inserted at 0
        // goes from {4} to {-1, 4}, leaving r.image -1 and images {-1, 4}.
        std::vector<int> all = r.images;
        if (all.empty()) all.push_back(-1);
        all[0] = r.image;
        if (static_cast<size_t>(index) <= all.size()) all.insert(all.begin() + index, -1);
        r.image = all[0];
        all[0] = -1;
        r.images = all.size() > 1 ? all : std::vector<int>();
    }
    endInsertColumns();
    return index;
}

void ListViewModel::setColumnImage(int column, int image) {
    if (column < 0 || column >= columns()) return;
    headerImages_[static_cast<size_t>(column)] = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int ListViewModel::insertRows(int index, std::vector<Row>&& rows) {
    // An empty batch must stop here, because beginInsertRows would get a last row before its
    // first.
    if (rows.empty()) return -1;
    if (index < 0 || index > count()) index = count();
    const int n = static_cast<int>(rows.size());
    beginInsertRows({}, index, index + n - 1);
    rows_.insert(rows_.begin() + index, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    return index;
}

bool ListViewModel::removeRow(int index) {
    if (index < 0 || index >= count()) return false;
    beginRemoveRows({}, index, index);
    rows_.erase(rows_.begin() + index);
    endRemoveRows();
    return true;
}

void ListViewModel::clear() {
    beginResetModel();
    // The rows are swapped out within the reset but freed after it, so views already see the empty
    // list when the freeing starts.
    std::vector<Row> dropped;
    dropped.swap(rows_);
    endResetModel();
    freeRows(std::move(dropped));
}

// The pointer leads into rows_ and holds only until rows are inserted, removed or reordered.
// Changes made through it tell no view.
ListViewModel::Row* ListViewModel::row(int index) {
    return index >= 0 && index < count() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

const ListViewModel::Row* ListViewModel::row(int index) const {
    return index >= 0 && index < count() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

void ListViewModel::setText(int r, int column, const QString& text) {
    Row* p = row(r);
    if (!p || column < 0) return;
    p->texts.set(column, text);
    QModelIndex i = index(r, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

QString ListViewModel::text(int r, int column) const {
    const Row* p = row(r);
    if (!p || column < 0) return {};
    return p->texts.at(column);
}

void ListViewModel::setImage(int r, int column, int image) {
    Row* p = row(r);
    if (!p || column < 0) return;
    if (column == 0) {
        p->image = image;
    } else {
        // Slots up to the column are filled with -1, meaning no image: setting column 2 on a row
        // without images gives {-1, -1, image}.
        if (p->images.size() <= static_cast<size_t>(column)) p->images.resize(static_cast<size_t>(column) + 1, -1);
        p->images[static_cast<size_t>(column)] = image;
    }
    QModelIndex i = index(r, column);
    emit dataChanged(i, i, {Qt::DecorationRole});
}

int ListViewModel::image(int r, int column) const {
    const Row* p = row(r);
    if (!p || column < 0) return -1;
    if (column == 0) return p->image;
    if (static_cast<size_t>(column) >= p->images.size()) return -1;
    return p->images[static_cast<size_t>(column)];
}

// Searches from the top, so the cost grows with the list, and the first of several equal keys
// wins.
int ListViewModel::findKey(uint64_t key) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key) return static_cast<int>(i);
    return -1;
}

// The order must name every old index exactly once, since each row is moved out of rows_ and one
// left out would be lost.
void ListViewModel::reorder(const std::vector<int>& order) {
    emit layoutAboutToBeChanged();
    // Read after the signal, because views and selection models may create persistent indexes in
    // answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newIndexOf(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Inverts the order for the persistent indexes: {2, 0, 1} puts old row 2 first, so
        // newIndexOf becomes {1, 2, 0}.
        newIndexOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(index(newIndexOf[static_cast<size_t>(i.row())], i.column()));
    // Selection and current row are kept as persistent indexes, so this makes them follow their
    // rows to the new places; it must come before layoutChanged.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}
