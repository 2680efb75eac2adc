#pragma once
// The widget of a list view: a report-style table over a ListViewModel.
//
// A column may be given a width in percent of the list's client width. The
// list keeps the percentages and applies them when it is first shown, when
// its real width is known (windows add their columns before that, in
// onInitDialog); a column added to a list already shown gets its width at
// once. Later resizes keep the widths the user sees, except that a last
// column given in percent fills the rest of the list's width.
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

private:
    void applyWidth(int column);
    ListViewModel* model_;
    std::vector<int> percents_;   // per column, -1: fixed
    bool shown_ = false;
};
