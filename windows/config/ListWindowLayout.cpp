#include "windows/config/ListWindowLayout.h"

#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include "ui/Dialog.h"
#include "ui/GuiThread.h"
#include "ui/Toolbar.h"

void placeListBelowToolbar(Dialog& window, const Toolbar& toolbar, int listId) {
    gui::invoke([&] {
        QWidget* list = window.controlWidget(listId);
        QWidget* client = list ? list->parentWidget() : nullptr;
        if (!client) return;
        const int top = toolbar.widget() ? toolbar.widget()->sizeHint().height() : 0;
        // Before the window is first shown the client area has no size yet:
        // the list keeps the size of its resource then.
        const int width = std::max(client->width(), list->x() + list->width());
        const int height = std::max(client->height(), list->y() + list->height());
        list->setGeometry(0, top, width, std::max(0, height - top));
    });
}
