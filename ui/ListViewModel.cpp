#include "ui/ListViewModel.h"

int ListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    const Row* r = row(index.row());
    if (!r) return {};
    const size_t c = static_cast<size_t>(index.column());
    if (role == Qt::DisplayRole) return c < r->texts.size() ? r->texts[c] : QString();
    if (role == Qt::DecorationRole && c < r->images.size()) {
        int i = r->images[c];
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
        if (static_cast<size_t>(index) <= r.texts.size()) r.texts.insert(r.texts.begin() + index, QString());
        if (static_cast<size_t>(index) <= r.images.size()) r.images.insert(r.images.begin() + index, -1);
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
    rows_.clear();
    endResetModel();
}

ListViewModel::Row* ListViewModel::row(int index) {
    return index >= 0 && index < count() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

const ListViewModel::Row* ListViewModel::row(int index) const {
    return index >= 0 && index < count() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

void ListViewModel::setText(int r, int column, const QString& text) {
    Row* p = row(r);
    if (!p || column < 0) return;
    if (p->texts.size() <= static_cast<size_t>(column)) p->texts.resize(static_cast<size_t>(column) + 1);
    p->texts[static_cast<size_t>(column)] = text;
    QModelIndex i = index(r, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

QString ListViewModel::text(int r, int column) const {
    const Row* p = row(r);
    if (!p || column < 0 || static_cast<size_t>(column) >= p->texts.size()) return {};
    return p->texts[static_cast<size_t>(column)];
}

void ListViewModel::setImage(int r, int column, int image) {
    Row* p = row(r);
    if (!p || column < 0) return;
    if (p->images.size() <= static_cast<size_t>(column)) p->images.resize(static_cast<size_t>(column) + 1, -1);
    p->images[static_cast<size_t>(column)] = image;
    QModelIndex i = index(r, column);
    emit dataChanged(i, i, {Qt::DecorationRole});
}

int ListViewModel::image(int r, int column) const {
    const Row* p = row(r);
    if (!p || column < 0 || static_cast<size_t>(column) >= p->images.size()) return -1;
    return p->images[static_cast<size_t>(column)];
}

int ListViewModel::findKey(uint64_t key) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key) return static_cast<int>(i);
    return -1;
}

void ListViewModel::reorder(const std::vector<int>& order) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newIndexOf(rows_.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newIndexOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(index(newIndexOf[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}
