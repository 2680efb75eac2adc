#pragma once
// The widget of a list view: a report-style table over a ListViewModel.
#include <QTreeView>
#include "ui/ListViewModel.h"

class ListViewWidget : public QTreeView {
public:
    explicit ListViewWidget(QWidget* parent);
    ListViewModel* listModel() const { return model_; }
private:
    ListViewModel* model_;
};
