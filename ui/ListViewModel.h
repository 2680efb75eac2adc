#pragma once
// The rows of a list view (GUI thread only): per row its key, the column
// texts and images. Rows arrive in batches so that ten thousand rows cost
// one insertion.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

class ListViewModel : public QAbstractTableModel {
public:
    struct Row {
        uint64_t key = 0;
        std::vector<QString> texts;
        std::vector<int> images;
    };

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
