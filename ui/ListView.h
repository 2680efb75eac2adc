#pragma once
// A report-style list view with sortable columns and a unique key per row.
//
// Every row gets a key when it is made (counting up from 1, unique for the
// control's lifetime); an owner may store its own unique value instead.
// Sorting and findByKey go by whatever key a row holds.
//
// Rows that arrive one by one (a worker posting headers) should be given to
// queueRow: they are kept on the window thread and inserted together after
// about 30 ms, in one hand-over. Every other operation first inserts what is
// queued, so the order of operations is kept.
//
// compareItems runs on the GUI thread during a sort while the owning thread
// waits for it: it may read the owner's data, but must not wait for anything.

#include <vector>
#include "ui/Control.h"

class ListViewModel;
class ListViewWidget;

class ListView : public Control {
public:
    enum ImageListKind { Normal = 0, Small = 1, State = 2 };

    int32_t attach(Dialog* dialog, int controlId);

    int insertColumn(int index, const String& title, int width, bool widthIsPercent);
    int insertItem(int index);                       // -1: at the end
    bool setItemText(int row, int column, const String& text);
    String getItemText(int row, int column) const;   // at most 511 characters
    bool setImageList(int bitmapId, int imageWidth, ImageListKind kind);
    bool setItemImage(int row, int column, int image);
    int getItemImage(int row, int column) const;
    void setColumnImage(int column, int image);
    int firstSelected() const;
    int selectItem(int row);                         // the previous first selected row
    bool setItemKey(int row, uint32_t key);
    uint32_t getItemKey(int row) const;              // 0 on failure
    void sortBy(int column, int direction);          // direction 3: keep
    virtual int compareItems(int column, int rowA, int rowB);
    int findByKey(uint32_t key) const;
    int findByText(int column, const String& text) const;
    int count() const;
    bool deleteItem(int row);
    void deleteAll();
    // The ascending and descending arrows; without them the header's own
    // sort indicator shows the order.
    void setSortImages(int ascending, int descending);
    int sortColumn() const { return sortColumn_; }
    int sortDirection() const { return sortDirection_; }

    // One row at the end, inserted with the others of the next ~30 ms.
    // key 0: the next key. Returns the row's key.
    uint32_t queueRow(std::vector<String> texts, uint32_t key = 0);
    void flushQueuedRows();
    // Several rows at the end in one hand-over.
    void appendRows(std::vector<std::vector<String>> rows);

    intptr_t onReflectedNotify(int code, const NotifyRecord& record) override;
    void onTimer(uintptr_t timerId) override;

    static constexpr uintptr_t kFlushTimer = 0x4C56;
    static constexpr int kFlushPeriodMs = 30;

private:
    ListViewWidget* view() const;        // GUI thread
    ListViewModel* model() const;        // GUI thread
    void flushIfQueued() const;
    void showSortImage();

    int sortColumn_ = -1;
    int sortDirection_ = 0;
    int ascendingImage_ = -1, descendingImage_ = -1;
    uint32_t lastKey_ = 0;
    struct QueuedRow {
        uint32_t key;
        std::vector<String> texts;
    };
    mutable std::vector<QueuedRow> queued_;
    bool timerRunning_ = false;
};
