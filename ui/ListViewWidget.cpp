#include "ui/ListViewWidget.h"

#include <QHeaderView>
#include <QScrollBar>

ListViewWidget::ListViewWidget(QWidget* parent) : QTreeView(parent), model_(new ListViewModel) {
    model_->setParent(this);
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // The stretched last column follows every resize of the list; only
        // another column resized by hand is the user's choice.
        bool stretched = header()->stretchLastSection() && column == header()->count() - 1;
        if (!applying_ && !stretched && shown_) followWidth_ = false;
    });
}

void ListViewWidget::insertColumnWidth(int column, int width, bool isPercent) {
    if (column < 0) return;
    if (static_cast<size_t>(column) > percents_.size()) percents_.resize(static_cast<size_t>(column), -1);
    percents_.insert(percents_.begin() + column, isPercent ? width : -1);
    // A last column given as a share takes the rest of the list's width, now
    // and as the list grows: the shares of a window seldom add up to the
    // whole (nor do the pixels after rounding), and the header would show an
    // empty stretch beyond it. A last column of fixed pixels keeps them.
    header()->setStretchLastSection(percents_.back() >= 0);
    if (isPercent) {
        applyWidth(column);
        return;
    }
    bool wasApplying = applying_;
    applying_ = true;
    header()->resizeSection(column, width);
    applying_ = wasApplying;
}

int ListViewWidget::columnPercent(int column) const {
    return column >= 0 && static_cast<size_t>(column) < percents_.size() ? percents_[static_cast<size_t>(column)] : -1;
}

void ListViewWidget::applyWidth(int column) {
    const int percent = columnPercent(column);
    if (percent < 0) return;
    // Before the first show the viewport still has Qt's default size.
    if (!shown_) return;
    bool wasApplying = applying_;
    applying_ = true;
    header()->resizeSection(column, percent * viewport()->width() / 100);
    applying_ = wasApplying;
}

void ListViewWidget::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    if (!shown_ || !followWidth_) return;
    for (size_t c = 0; c < percents_.size(); ++c) applyWidth(static_cast<int>(c));
}

void ListViewWidget::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    if (shown_) return;
    shown_ = true;
    for (size_t c = 0; c < percents_.size(); ++c) applyWidth(static_cast<int>(c));
}
