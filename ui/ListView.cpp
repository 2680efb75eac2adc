/*
 * Drives a list view widget and its model from the window's code, by row index or by row key. New
 * rows may first collect in queued_ and go to the model in one batch, by timer or as soon as a
 * method needs row indexes, so those methods call flushIfQueued first. Changes addressed by key go
 * through applyChanges, which edits a waiting row in the queue or the row in the model. Other
 * threads use postKeyText and postKeyImage, which store changes under postedMutex_ and wake
 * onMessage. queued_ has no lock, so its users must stay on one thread.
 */
#include "ui/ListView.h"

#include <QBitmap>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPixmap>
#include <algorithm>
#include "ui/Cp1252.h"
#include "ui/Utf8Text.h"
#include "ui/GuiThread.h"
#include "ui/ListViewWidget.h"
#include "ui/ImageStrip.h"
#include "ui/Resources.h"


// The widget is touched only when the base class reports 0. Whole-row selection is what the
// row-based methods below build on.
int32_t ListView::attach(Dialog* dialog, int controlId) {
    int32_t r = Control::attach(dialog, controlId);
    if (r == 0)
        gui::invoke([&] {
            if (ListViewWidget* v = view()) v->setSelectionBehavior(QAbstractItemView::SelectRows);
        });
    return r;
}

// Null when there is no widget or it is of another class, so each user checks it. It is called
// inside gui::invoke, since the widget belongs to the GUI thread.
ListViewWidget* ListView::view() const { return dynamic_cast<ListViewWidget*>(controlWidget()); }

ListViewModel* ListView::model() const {
    ListViewWidget* v = view();
    return v ? v->listModel() : nullptr;
}

// Lets const readers bring the waiting rows into the model first; otherwise counts, searches and
// row indexes would leave them out.
void ListView::flushIfQueued() const {
    if (!queued_.empty()) const_cast<ListView*>(this)->flushQueuedRows();
}

int ListView::insertColumn(int index, const String& title, int width, bool widthIsPercent) {
    flushIfQueued();
    int result = -1;
    QString t = toQt(title);
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        result = v->listModel()->insertColumn(index, t);
        v->insertColumnWidth(result, width, widthIsPercent);
    });
    return result;
}

// Sets only the flag. Texts already in the model are not converted again, so mark a column before
// filling it.
void ListView::setColumnUtf8(int column) {
    if (column < 0) return;
    // Marking column 3 first grows the list to 4 flags, the skipped ones false.
    if (utf8Columns_.size() <= static_cast<size_t>(column)) utf8Columns_.resize(static_cast<size_t>(column) + 1);
    utf8Columns_[static_cast<size_t>(column)] = true;
}

// Must use the same flag as cellFromQt: a cell written with one encoding and read with the other
// would come back changed.
QString ListView::cellToQt(int column, const String& text) const {
    const bool utf8 = column >= 0 && static_cast<size_t>(column) < utf8Columns_.size() && utf8Columns_[static_cast<size_t>(column)];
    return utf8 ? toQtUtf8(text) : toQt(text);
}

String ListView::cellFromQt(int column, const QString& text) const {
    const bool utf8 = column >= 0 && static_cast<size_t>(column) < utf8Columns_.size() && utf8Columns_[static_cast<size_t>(column)];
    return utf8 ? fromQtUtf8(text) : fromQt(text);
}

int ListView::insertItem(int index) {
    flushIfQueued();
    int result = -1;
    // The key is drawn before the hand-over, so a failed insertion leaves a gap in the numbers,
    // which does no harm to the order of later keys.
    const Key key = ++lastKey_;
    gui::invoke([&] {
        if (ListViewModel* m = model()) {
            std::vector<ListViewModel::Row> rows(1);
            rows[0].key = key;
            result = m->insertRows(index, std::move(rows));
        }
    });
    return result;
}

bool ListView::setItemText(int row, int column, const String& text) {
    flushIfQueued();
    bool ok = false;
    QString t = cellToQt(column, text);
    gui::invoke([&] {
        ListViewModel* m = model();
        ListViewModel::Row* r = m ? m->row(row) : nullptr;
        if (!r || column < 0 || column >= m->columns()) return;
        // 0 stands for no key, so a row still without one gets its number when its first text is
        // set.
        if (r->key == 0) r->key = ++lastKey_;
        m->setText(row, column, t);
        ok = true;
    });
    return ok;
}

String ListView::getItemText(int row, int column) const {
    flushIfQueued();
    QString t;
    gui::invoke([&] {
        // At most 511 characters are returned. compareItems reads through here, so cells that
        // differ only after that count as equal when sorting.
        if (ListViewModel* m = model()) t = m->text(row, column).left(511);
    });
    return cellFromQt(column, t);
}

bool ListView::setImageList(int bitmapId, int imageWidth, ImageListKind) {
    QList<QIcon> icons = imageStrip(bitmapId, imageWidth);
    if (icons.isEmpty()) return false;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        v->listModel()->setImages(icons);
        // The icon size is square: a strip cut at 16 is shown at 16 x 16.
        v->setIconSize(QSize(imageWidth, imageWidth));
    });
    return true;
}

bool ListView::setItemImage(int row, int column, int image) {
    flushIfQueued();
    bool ok = false;
    gui::invoke([&] {
        ListViewModel* m = model();
        if (!m || !m->row(row)) return;
        m->setImage(row, column, image);
        ok = true;
    });
    return ok;
}

int ListView::getItemImage(int row, int column) const {
    flushIfQueued();
    int image = -1;
    gui::invoke([&] {
        if (ListViewModel* m = model()) image = m->image(row, column);
    });
    return image;
}

void ListView::setColumnImage(int column, int image) {
    gui::invoke([&] {
        if (ListViewModel* m = model()) m->setColumnImage(column, image);
    });
}

int ListView::firstSelected() const {
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> ListView::selectedRows() const {
    flushIfQueued();
    std::vector<int> rows;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        for (const QModelIndex& i : v->selectionModel()->selectedRows()) rows.push_back(i.row());
    });
    // Qt lists the rows in no promised order; sorting makes the result ascending, and
    // firstSelected relies on that for the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ListView::selectedCount() const { return static_cast<int>(selectedRows().size()); }

bool ListView::isSelected(int row) const {
    flushIfQueued();
    bool selected = false;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (v && row >= 0 && row < v->model()->rowCount())
            selected = v->selectionModel()->isRowSelected(row, {});
    });
    return selected;
}

bool ListView::setSelected(int row, bool selected) {
    flushIfQueued();
    bool ok = false;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v || row < 0 || row >= v->model()->rowCount()) return;
        // The Rows flag stretches the one index over the whole row. Other selected rows stay as
        // they are.
        v->selectionModel()->select(v->model()->index(row, 0), (selected ? QItemSelectionModel::Select
                                                                         : QItemSelectionModel::Deselect) |
                                                                  QItemSelectionModel::Rows);
        ok = true;
    });
    return ok;
}

void ListView::clearSelection() {
    flushIfQueued();
    gui::invoke([&] {
        if (ListViewWidget* v = view()) v->selectionModel()->clearSelection();
    });
}

int ListView::focusRow() const {
    flushIfQueued();
    int row = -1;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (v && v->selectionModel()->currentIndex().isValid()) row = v->selectionModel()->currentIndex().row();
    });
    return row;
}

bool ListView::setFocusRow(int row) {
    flushIfQueued();
    bool ok = false;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        QItemSelectionModel* s = v->selectionModel();
        if (row < 0 || row >= v->model()->rowCount()) {
            // NoUpdate keeps the selection while the focus goes. Any bad row removes the focus,
            // but only -1 reports true.
            s->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            ok = row == -1;
            return;
        }
        s->setCurrentIndex(v->model()->index(row, 0), QItemSelectionModel::NoUpdate);
        ok = true;
    });
    return ok;
}

// Moves the selection from the lowest selected row to the given one and returns the former, or -1.
// Only that one row is deselected: with 2 and 5 selected, selectItem(7) returns 2 and leaves 5 and
// 7. A row out of range, such as -1, just deselects.
int ListView::selectItem(int row) {
    flushIfQueued();
    int previous = -1;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        QItemSelectionModel* s = v->selectionModel();
        for (const QModelIndex& i : s->selectedRows())
            if (previous < 0 || i.row() < previous) previous = i.row();
        if (previous >= 0)
            s->select(v->model()->index(previous, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        if (row >= 0 && row < v->model()->rowCount()) {
            QModelIndex index = v->model()->index(row, 0);
            s->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            v->scrollTo(index);
        }
    });
    return previous;
}

bool ListView::setItemKey(int row, Key key) {
    flushIfQueued();
    bool ok = false;
    gui::invoke([&] {
        ListViewModel* m = model();
        if (ListViewModel::Row* r = m ? m->row(row) : nullptr) {
            r->key = key;
            ok = true;
        }
    });
    return ok;
}

ListView::Key ListView::getItemKey(int row) const {
    flushIfQueued();
    Key key = 0;
    gui::invoke([&] {
        ListViewModel* m = model();
        if (const ListViewModel::Row* r = m ? m->row(row) : nullptr) key = r->key;
    });
    return key;
}

// Compares as text without regard to case, so "10" comes before "9". Each call fetches both cells
// through getItemText; during a sort this already runs on the GUI thread, where invoke calls
// directly.
int ListView::compareItems(int column, int rowA, int rowB) {
    return compareIgnoreCase(getItemText(rowA, column).view(), getItemText(rowB, column).view());
}

// Direction 1 sorts ascending, 2 descending, 0 leaves the rows in place, and 3 keeps the last
// direction. Column -1 forgets the sort column without moving rows. The order is not maintained:
// rows added later need another call.
void ListView::sortBy(int column, int direction) {
    flushIfQueued();
    // Takes the arrow off the old column before sortColumn_ is overwritten; afterwards its number
    // would be lost.
    if (sortColumn_ != -1 && ascendingImage_ >= 0) setColumnImage(sortColumn_, -1);
    sortColumn_ = column;
    // If no direction was set yet (0), keeping it means ascending.
    if (direction == 3) sortDirection_ = sortDirection_ == 0 ? 1 : sortDirection_;
    else sortDirection_ = direction;
    if (column != -1) {
        const int dir = sortDirection_;
        gui::invoke([&] {
            ListViewModel* m = model();
            if (!m) return;
            std::vector<int> order(static_cast<size_t>(m->count()));
            // Row numbers are sorted, not rows, so the indexes given to compareItems stay valid
            // until reorder. Cells "b", "a", "C" ascending give the order 1, 0, 2.
            for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
            if (dir != 0)
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                    int c = compareItems(column, a, b);
                    // Descending tests for greater instead of reversing an ascending result, so
                    // the stable sort keeps equal rows in their order both ways.
                    return dir == 2 ? c > 0 : c < 0;
                });
            m->reorder(order);
        });
    }
    showSortImage();
}

void ListView::showSortImage() {
    const int column = sortColumn_, direction = sortDirection_;
    // Only a full pair of images replaces Qt's own sort arrow; with one missing the header's
    // indicator is used.
    const bool ownImages = ascendingImage_ >= 0 && descendingImage_ >= 0;
    const int image = direction == 1 ? ascendingImage_ : descendingImage_;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        if (ownImages) {
            v->header()->setSortIndicatorShown(false);
            if (column != -1) v->listModel()->setColumnImage(column, image);
            return;
        }
        v->header()->setSortIndicatorShown(column != -1);
        if (column != -1)
            v->header()->setSortIndicator(column, direction == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

// Only stores the numbers; the header changes at the next sortBy.
void ListView::setSortImages(int ascending, int descending) {
    ascendingImage_ = ascending;
    descendingImage_ = descending;
}

int ListView::findByKey(Key key) const {
    flushIfQueued();
    int row = -1;
    gui::invoke([&] {
        if (ListViewModel* m = model()) row = m->findKey(key);
    });
    return row;
}

int ListView::findByText(int column, const String& text) const {
    flushIfQueued();
    int row = -1;
    gui::invoke([&] {
        ListViewModel* m = model();
        if (!m) return;
        // The loop ends at the first match. It compares the full cell text, not the 511 characters
        // of getItemText, and converts it back so that both sides are in the program's encoding.
        for (int i = 0; i < m->count() && row < 0; ++i)
            if (equalsIgnoreCase(cellFromQt(column, m->text(i, column)).view(), text.view())) row = i;
    });
    return row;
}

int ListView::count() const {
    flushIfQueued();
    int n = 0;
    gui::invoke([&] {
        if (ListViewModel* m = model()) n = m->count();
    });
    return n;
}

bool ListView::deleteItem(int row) {
    flushIfQueued();
    bool ok = false;
    gui::invoke([&] {
        if (ListViewModel* m = model()) ok = m->removeRow(row);
    });
    return ok;
}

void ListView::deleteAll() {
    // Waiting rows are dropped, not inserted first. A flush timer still running then finds the
    // queue empty and only stops itself.
    queued_.clear();
    gui::invoke([&] {
        if (ListViewModel* m = model()) m->clear();
    });
}

// Returns the key at once, so the caller can change the row through setKeyText while it still
// waits. The first row starts the timer and later ones join it: 100 rows queued before it fires
// make one insertion. Without a bound window the row goes in directly instead of waiting for a
// timer.
ListView::Key ListView::queueRow(std::vector<String> texts, Key key, int image) {
    if (key == 0) key = ++lastKey_;
    queued_.push_back({key, std::move(texts), image});
    if (!isBound()) {
        flushQueuedRows();
    } else if (!timerRunning_) {
        timerRunning_ = true;
        setTimer(kFlushTimer, kFlushPeriodMs);
    }
    return key;
}

void ListView::flushQueuedRows() {
    // The timer is stopped even for an empty queue, so it fires at most once per batch and the
    // next queueRow can start it again.
    if (timerRunning_) {
        timerRunning_ = false;
        killTimer(kFlushTimer);
    }
    if (queued_.empty()) return;
    std::vector<ListViewModel::Row> rows(queued_.size());
    std::vector<QString> texts;
    for (size_t i = 0; i < queued_.size(); ++i) {
        rows[i].key = queued_[i].key;
        // The buffer is reused and must match each row's own number of texts, or cells of a longer
        // row before would carry over.
        texts.resize(queued_[i].texts.size());
        for (size_t c = 0; c < queued_[i].texts.size(); ++c)
            texts[c] = cellToQt(static_cast<int>(c), queued_[i].texts[c]);
        rows[i].texts = ListViewModel::RowTexts(texts);
        rows[i].image = queued_[i].image;
    }
    // Everything needed has been copied into rows, so the queue can be emptied before the
    // hand-over.
    queued_.clear();
    gui::invoke([&] {
        if (ListViewModel* m = model()) m->insertRows(-1, std::move(rows));
    });
}

void ListView::appendRows(std::vector<std::vector<String>> texts) {
    // These rows get fresh keys and no image; they join rows already waiting and keep the order of
    // arrival.
    for (auto& t : texts) queued_.push_back({++lastKey_, std::move(t), -1});
    flushQueuedRows();
}

void ListView::appendRows(std::vector<ListRow> rows) {
    for (ListRow& r : rows) queued_.push_back({r.key ? r.key : ++lastKey_, std::move(r.texts), r.image});
    flushQueuedRows();
}

// Returns how many changes found their row. With 5 changes, 2 for queued rows, 2 for rows in the
// model and 1 for an unknown key, it starts at 2 and ends at 4.
int ListView::applyChanges(std::vector<CellChange>& changes) {
    // Rows still queued take their change in the queue.
    std::vector<CellChange*> onWidget;
    for (CellChange& c : changes) {
        bool queued = false;
        for (QueuedRow& q : queued_) {
            if (q.key != c.key) continue;
            queued = true;
            if (c.isImage) {
                // A queued row stores a single image, the one of column 0. An image for another
                // column is passed on to the model step.
                if (c.column == 0) q.image = c.image;
                else queued = false;   // other columns' images go with the row's insertion
            } else if (c.column >= 0) {
                // A row may have been queued with fewer texts than columns; the gap is filled with
                // empty ones.
                if (q.texts.size() <= static_cast<size_t>(c.column)) q.texts.resize(static_cast<size_t>(c.column) + 1);
                q.texts[static_cast<size_t>(c.column)] = c.text;
            }
            break;
        }
        // Points into the caller's vector, which must not grow or shrink until the end of this
        // method.
        if (!queued) onWidget.push_back(&c);
    }
    int applied = static_cast<int>(changes.size() - onWidget.size());
    if (onWidget.empty()) return applied;
    // A change of a queued row that the queue cannot hold: insert first.
    for (CellChange* c : onWidget)
        for (const QueuedRow& q : queued_)
            if (q.key == c->key) {
                // findKey sees only rows in the model, so the row has to go in first. The flush
                // empties queued_ under the running loop, hence the break right after it.
                flushQueuedRows();
                break;
            }
    std::vector<QString> texts(onWidget.size());
    // Converted here to keep the hand-over short; texts keeps the indexes of onWidget, with empty
    // places for image changes.
    for (size_t i = 0; i < onWidget.size(); ++i)
        if (!onWidget[i]->isImage) texts[i] = cellToQt(onWidget[i]->column, onWidget[i]->text);
    gui::invoke([&] {
        ListViewModel* m = model();
        if (!m) return;
        for (size_t i = 0; i < onWidget.size(); ++i) {
            const CellChange& c = *onWidget[i];
            const int row = m->findKey(c.key);
            // A key whose row is gone is skipped without being counted. Column 0 is accepted even
            // while the model has no columns.
            if (row < 0 || c.column < 0 || c.column >= std::max(1, m->columns())) continue;
            if (c.isImage) m->setImage(row, c.column, c.image);
            else m->setText(row, c.column, texts[i]);
            ++applied;
        }
    });
    return applied;
}

// True when the row was found, waiting or in the model.
bool ListView::setKeyText(Key key, int column, const String& text) {
    std::vector<CellChange> one{{key, column, false, text, -1}};
    return applyChanges(one) == 1;
}

bool ListView::setKeyImage(Key key, int column, int image) {
    std::vector<CellChange> one{{key, column, true, String(), image}};
    return applyChanges(one) == 1;
}

// For threads that must not wait for the GUI thread. True means the change was stored, not that a
// row has the key; that shows only when the window handles the message.
bool ListView::postKeyText(Key key, int column, const String& text) {
    if (!isBound()) return false;
    std::lock_guard<std::mutex> hold(postedMutex_);
    posted_.push_back({key, column, false, text, -1});
    // One message covers all changes stored until it is handled. If post fails the flag stays
    // false and the next call tries again.
    if (!wakePosted_) wakePosted_ = post(WM_KESTO_LISTCHANGES, 0, 0);
    return true;
}

// Shares the list and the wake flag with postKeyText, so text and image changes are applied in the
// order posted.
bool ListView::postKeyImage(Key key, int column, int image) {
    if (!isBound()) return false;
    std::lock_guard<std::mutex> hold(postedMutex_);
    posted_.push_back({key, column, true, String(), image});
    if (!wakePosted_) wakePosted_ = post(WM_KESTO_LISTCHANGES, 0, 0);
    return true;
}

intptr_t ListView::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != WM_KESTO_LISTCHANGES) return Control::onMessage(message, wParam, lParam);
    std::vector<CellChange> changes;
    {
        std::lock_guard<std::mutex> hold(postedMutex_);
        // Swapping keeps the lock short: applyChanges waits for the GUI thread, and posting
        // threads should not wait with it. The flag is reset under the same lock, so a change
        // stored after the swap sends a new message.
        changes.swap(posted_);
        wakePosted_ = false;
    }
    applyChanges(changes);
    return 0;
}

void ListView::onTimer(uintptr_t timerId) {
    if (timerId == kFlushTimer) flushQueuedRows();
}

intptr_t ListView::onReflectedNotify(int code, const NotifyRecord& record) {
    if (code == LVN_COLUMNCLICK) {
        const int column = record.subItem;
        int direction = 1;
        // A click on another column starts ascending; further clicks on the same one alternate, 1
        // to 2 and back to 1.
        if (column == sortColumn_) direction = sortDirection_ == 1 ? 2 : 1;
        sortBy(column, direction);
    }
    return 0;
}
