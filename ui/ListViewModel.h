#pragma once
// The rows of a list view (GUI thread only): per row its key, the column
// texts and images. Rows arrive in batches so that ten thousand rows cost
// one insertion.
//
// A row keeps its texts in one block (Row::texts) and the first column's
// image beside them, so that a list of 100,000 rows costs one allocation a
// row rather than one per text; rows dropped together (clear, the end of
// the list) are freed on a thread of their own.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

class ListViewModel : public QAbstractTableModel {
public:
    // The texts of one row: the column texts one after the other in one
    // string, led by where each ends.
    class RowTexts {
    public:
        RowTexts() = default;
        explicit RowTexts(const std::vector<QString>& texts);
        int count() const { return block_.isEmpty() ? 0 : block_.at(0).unicode(); }
        // "" for a column past the last.
        QString at(int column) const;
        // Any column; the columns before it become empty when missing.
        void set(int column, const QString& text);
        std::vector<QString> all() const;

    private:
        // block_[0]: the count n; block_[1 + 2i], block_[2 + 2i]: the end of
        // text i (32 bits); the texts from 1 + 2n on.
        uint32_t end(int i) const;
        QString block_;
    };

    struct Row {
        uint64_t key = 0;
        RowTexts texts;
        int image = -1;              // the first column's
        std::vector<int> images;     // the other columns' (index: column), rarely any
    };

    ~ListViewModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int insertColumn(int index, const QString& title);
    int columns() const { return static_cast<int>(headers_.size()); }
    void setColumnImage(int column, int image);

    // Inserts rows at index (-1 or past the end: at the end); the first index.
    int insertRows(int index, std::vector<Row>&& rows);
    bool removeRow(int row);
    void clear();
    int count() const { return static_cast<int>(rows_.size()); }
    Row* row(int index);
    const Row* row(int index) const;
    void setText(int row, int column, const QString& text);
    QString text(int row, int column) const;
    void setImage(int row, int column, int image);
    int image(int row, int column) const;
    int findKey(uint64_t key) const;

    // Reorders the rows: order[i] is the old index of the new row i.
    void reorder(const std::vector<int>& order);
    void setImages(QList<QIcon> images) { images_ = std::move(images); }

private:
    std::vector<QString> headers_;
    std::vector<int> headerImages_;
    std::vector<Row> rows_;
    QList<QIcon> images_;
};
