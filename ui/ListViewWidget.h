#pragma once
// The widget of a list view: a report-style table over a ListViewModel.
//
// A column may be given a width in percent of the list's client width. The
// list keeps the percentages and applies them when it is first shown, when
// its real width is known (windows add their columns before that, in
// onInitDialog); a column added to a list already shown gets its width at
// once. Until the user drags a column's edge, the columns given in percent
// keep their shares as the list is resized (a maximised window widens the
// subject, not only the last column); after that the list keeps the widths
// the user chose. A last column given in percent fills the rest of the
// list's width either way.
#include <QTreeView>
#include <vector>
#include "ui/ListViewModel.h"

class ListViewWidget : public QTreeView {
public:
    explicit ListViewWidget(QWidget* parent);
    ListViewModel* listModel() const { return model_; }
    // Inserts the column's width (pixels, or percent when the flag is set).
    void insertColumnWidth(int column, int width, bool isPercent);
    int columnPercent(int column) const;   // -1 for a width in pixels
    bool hasBeenShown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth(int column);
    ListViewModel* model_;
    std::vector<int> percents_;   // per column, -1: fixed
    bool shown_ = false;
    bool followWidth_ = true;   // false once the user has resized a column
    bool applying_ = false;     // the list itself is resizing columns
};
