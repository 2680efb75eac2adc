#pragma once
// A report-style list view with sortable columns and a unique key per row.
//
// Every row gets a key when it is made (counting up from 1, unique for the
// control's lifetime); an owner may store its own unique value instead, 64
// bits wide, so a pointer to the item the row shows fits. Sorting and
// findByKey go by whatever key a row holds.
//
// Rows that arrive one by one (a worker posting headers) should be given to
// queueRow: they are kept on the window thread and inserted together after
// about 30 ms, in one hand-over. Operations by row index first insert what
// is queued, so the order of operations is kept; the operations by key
// (setKeyText, setKeyImage) change a row still queued in the queue itself.
//
// Threads: every operation runs on the owning window's thread, except
// postKeyText / postKeyImage, which any thread may call: the change goes
// through the owner's queue and is applied there, in order, with the changes
// that came with it in one hand-over.
//
// compareItems runs on the GUI thread during a sort while the owning thread
// waits for it: it may read the owner's data, but must not wait for anything.

#include <mutex>
#include <vector>
#include "ui/Control.h"

class ListViewModel;
class QString;
class ListViewWidget;

// One row for appendRows: its texts, the image of its first column (-1
// none), and its key (0: the next key).
struct ListRow {
    std::vector<String> texts;
    int image = -1;
    uint64_t key = 0;
};

class ListView : public Control {
public:
    using Key = uint64_t;
    enum ImageListKind { Normal = 0, Small = 1, State = 2 };

    int32_t attach(Dialog* dialog, int controlId);

    // A percentage width follows the list's real client width when the list
    // is first shown (see ListViewWidget).
    int insertColumn(int index, const String& title, int width, bool widthIsPercent);
    int insertItem(int index);                       // -1: at the end
    // The column's texts are message text, UTF-8 (ui/Utf8Text.h), in every
    // operation that sets or reads them; the other columns' are the
    // program's own, Windows-1252. Call before the column gets texts.
    void setColumnUtf8(int column);
    bool setItemText(int row, int column, const String& text);
    String getItemText(int row, int column) const;   // at most 511 characters
    bool setImageList(int bitmapId, int imageWidth, ImageListKind kind);
    bool setItemImage(int row, int column, int image);
    int getItemImage(int row, int column) const;
    void setColumnImage(int column, int image);
    bool setItemKey(int row, Key key);
    Key getItemKey(int row) const;                   // 0 on failure
    void sortBy(int column, int direction);          // direction 3: keep
    virtual int compareItems(int column, int rowA, int rowB);
    int findByKey(Key key) const;
    int findByText(int column, const String& text) const;
    int count() const;
    bool deleteItem(int row);
    void deleteAll();
    // The ascending and descending arrows; without them the header's own
    // sort indicator shows the order.
    void setSortImages(int ascending, int descending);
    int sortColumn() const { return sortColumn_; }
    int sortDirection() const { return sortDirection_; }

    // --- selection and focus ---
    int firstSelected() const;                       // -1 when none
    int selectItem(int row);                         // the previous first selected row
    std::vector<int> selectedRows() const;           // in row order
    int selectedCount() const;
    bool isSelected(int row) const;
    bool setSelected(int row, bool selected);        // leaves the other rows as they are
    void clearSelection();
    int focusRow() const;                            // the row with the focus mark, -1 none
    bool setFocusRow(int row);                       // -1 clears; the selection stays
    void clearFocusRow() { setFocusRow(-1); }

    // --- rows in batches ---
    // One row at the end, inserted with the others of the next ~30 ms.
    // key 0: the next key. image: the first column's image. Returns the key.
    Key queueRow(std::vector<String> texts, Key key = 0, int image = -1);
    void flushQueuedRows();
    // Several rows at the end in one hand-over (with what is queued).
    void appendRows(std::vector<std::vector<String>> rows);
    void appendRows(std::vector<ListRow> rows);
    // By key: a row still queued is changed in the queue (nothing is
    // flushed), an inserted one on the widget. False when no row has the key.
    bool setKeyText(Key key, int column, const String& text);
    bool setKeyImage(Key key, int column, int image);
    // Any thread: the same changes, applied on the owner's thread.
    bool postKeyText(Key key, int column, const String& text);
    bool postKeyImage(Key key, int column, int image);

    intptr_t onReflectedNotify(int code, const NotifyRecord& record) override;
    void onTimer(uintptr_t timerId) override;
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    static constexpr uintptr_t kFlushTimer = 0x4C56;
    static constexpr int kFlushPeriodMs = 30;

private:
    ListViewWidget* view() const;        // GUI thread
    ListViewModel* model() const;        // GUI thread
    void flushIfQueued() const;
    void showSortImage();
    QString cellToQt(int column, const String& text) const;
    String cellFromQt(int column, const QString& text) const;
    std::vector<bool> utf8Columns_;
    struct CellChange {
        Key key;
        int column;
        bool isImage;
        String text;
        int image;
    };
    // Applies changes by key: queued rows in the queue, the rest in one hand-over.
    int applyChanges(std::vector<CellChange>& changes);

    int sortColumn_ = -1;
    int sortDirection_ = 0;
    int ascendingImage_ = -1, descendingImage_ = -1;
    Key lastKey_ = 0;
    struct QueuedRow {
        Key key;
        std::vector<String> texts;
        int image;
    };
    mutable std::vector<QueuedRow> queued_;
    bool timerRunning_ = false;
    // Changes posted by other threads, waiting for the owner's thread.
    std::mutex postedMutex_;
    std::vector<CellChange> posted_;
    bool wakePosted_ = false;   // under postedMutex_
};

// Posted to a list view by postKeyText / postKeyImage: apply what waits.
constexpr uint32_t WM_KESTO_LISTCHANGES = WM_USER + 0x7F01;
