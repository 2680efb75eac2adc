#include "ui/ListView.h"

#include <QBitmap>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPixmap>
#include <algorithm>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/ListViewWidget.h"
#include "ui/Resources.h"

namespace {
QList<QIcon> imageStrip(int bitmapId, int imageWidth) {
    QList<QIcon> icons;
    const ImageResource* image = Resources::image(bitmapId);
    if (!image || imageWidth <= 0) return icons;
    QPixmap strip(image->path);
    if (strip.isNull()) return icons;
    // The colour of the top-left pixel is transparent, as in a masked image list.
    QImage source = strip.toImage();
    QBitmap mask = QBitmap::fromImage(source.createMaskFromColor(source.pixel(0, 0), Qt::MaskInColor));
    strip.setMask(mask);
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth)
        icons.push_back(QIcon(strip.copy(x, 0, imageWidth, strip.height())));
    return icons;
}
}  // namespace

int32_t ListView::attach(Dialog* dialog, int controlId) {
    int32_t r = Control::attach(dialog, controlId);
    if (r == 0)
        gui::invoke([&] {
            if (ListViewWidget* v = view()) v->setSelectionBehavior(QAbstractItemView::SelectRows);
        });
    return r;
}

ListViewWidget* ListView::view() const { return dynamic_cast<ListViewWidget*>(controlWidget()); }

ListViewModel* ListView::model() const {
    ListViewWidget* v = view();
    return v ? v->listModel() : nullptr;
}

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
        int pixels = width;
        if (widthIsPercent && v->viewport()->width() > 0) pixels = width * v->viewport()->width() / 100;
        v->header()->resizeSection(result, pixels);
    });
    return result;
}

int ListView::insertItem(int index) {
    flushIfQueued();
    int result = -1;
    const uint32_t key = ++lastKey_;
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
    QString t = toQt(text);
    gui::invoke([&] {
        ListViewModel* m = model();
        ListViewModel::Row* r = m ? m->row(row) : nullptr;
        if (!r || column < 0 || column >= m->columns()) return;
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
        if (ListViewModel* m = model()) t = m->text(row, column).left(511);
    });
    return fromQt(t);
}

bool ListView::setImageList(int bitmapId, int imageWidth, ImageListKind) {
    QList<QIcon> icons = imageStrip(bitmapId, imageWidth);
    if (icons.isEmpty()) return false;
    gui::invoke([&] {
        if (ListViewModel* m = model()) m->setImages(icons);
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
    flushIfQueued();
    int first = -1;
    gui::invoke([&] {
        ListViewWidget* v = view();
        if (!v) return;
        for (const QModelIndex& i : v->selectionModel()->selectedRows())
            if (first < 0 || i.row() < first) first = i.row();
    });
    return first;
}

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

bool ListView::setItemKey(int row, uint32_t key) {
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

uint32_t ListView::getItemKey(int row) const {
    flushIfQueued();
    uint32_t key = 0;
    gui::invoke([&] {
        ListViewModel* m = model();
        if (const ListViewModel::Row* r = m ? m->row(row) : nullptr) key = r->key;
    });
    return key;
}

int ListView::compareItems(int column, int rowA, int rowB) {
    return compareIgnoreCase(getItemText(rowA, column).view(), getItemText(rowB, column).view());
}

void ListView::sortBy(int column, int direction) {
    flushIfQueued();
    if (sortColumn_ != -1 && ascendingImage_ >= 0) setColumnImage(sortColumn_, -1);
    sortColumn_ = column;
    if (direction == 3) sortDirection_ = sortDirection_ == 0 ? 1 : sortDirection_;
    else sortDirection_ = direction;
    if (column != -1) {
        const int dir = sortDirection_;
        gui::invoke([&] {
            ListViewModel* m = model();
            if (!m) return;
            std::vector<int> order(static_cast<size_t>(m->count()));
            for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
            if (dir != 0)
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                    int c = compareItems(column, a, b);
                    return dir == 2 ? c > 0 : c < 0;
                });
            m->reorder(order);
        });
    }
    showSortImage();
}

void ListView::showSortImage() {
    const int column = sortColumn_, direction = sortDirection_;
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

void ListView::setSortImages(int ascending, int descending) {
    ascendingImage_ = ascending;
    descendingImage_ = descending;
}

int ListView::findByKey(uint32_t key) const {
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
        for (int i = 0; i < m->count() && row < 0; ++i)
            if (equalsIgnoreCase(fromQt(m->text(i, column)).view(), text.view())) row = i;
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
    queued_.clear();
    gui::invoke([&] {
        if (ListViewModel* m = model()) m->clear();
    });
}

uint32_t ListView::queueRow(std::vector<String> texts, uint32_t key) {
    if (key == 0) key = ++lastKey_;
    queued_.push_back({key, std::move(texts)});
    if (!isBound()) {
        flushQueuedRows();
    } else if (!timerRunning_) {
        timerRunning_ = true;
        setTimer(kFlushTimer, kFlushPeriodMs);
    }
    return key;
}

void ListView::flushQueuedRows() {
    if (timerRunning_) {
        timerRunning_ = false;
        killTimer(kFlushTimer);
    }
    if (queued_.empty()) return;
    std::vector<ListViewModel::Row> rows(queued_.size());
    for (size_t i = 0; i < queued_.size(); ++i) {
        rows[i].key = queued_[i].key;
        rows[i].texts.reserve(queued_[i].texts.size());
        for (const String& t : queued_[i].texts) rows[i].texts.push_back(toQt(t));
    }
    queued_.clear();
    gui::invoke([&] {
        if (ListViewModel* m = model()) m->insertRows(-1, std::move(rows));
    });
}

void ListView::appendRows(std::vector<std::vector<String>> texts) {
    for (auto& t : texts) queued_.push_back({++lastKey_, std::move(t)});
    flushQueuedRows();
}

void ListView::onTimer(uintptr_t timerId) {
    if (timerId == kFlushTimer) flushQueuedRows();
}

intptr_t ListView::onReflectedNotify(int code, const NotifyRecord& record) {
    if (code == LVN_COLUMNCLICK) {
        const int column = record.subItem;
        int direction = 1;
        if (column == sortColumn_) direction = sortDirection_ == 1 ? 2 : 1;
        sortBy(column, direction);
    }
    return 0;
}
