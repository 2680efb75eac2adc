/*
 * Shows providers and mailboxes together in one sortable list and routes toolbar, menu, key and
 * mouse input to the flows that edit them. Each row is tied to its object through a map from the
 * list's item key to a pair of pointers, one of them set. Row numbers shift with sorting and
 * deleting, so an item is looked up by key whenever it is needed. The flows change the
 * configuration directly and redraw the rows from it; closing therefore only reports whether
 * something was modified.
 */
#include "windows/config/ConfigurationWindow.h"

#include "config/Configuration.h"
#include <QMenu>   // Menu keeps a QPointer to it
#include "ui/Menu.h"
#include "ui/VirtualKeys.h"
#include "windows/config/ListWindowLayout.h"
#include "windows/AppServices.h"
#include "windows/config/ConfigurationRows.h"

namespace {

constexpr int kResource = 423;
constexpr int kIcon = 428;
constexpr int kRowImages = 529;
constexpr int kToolbarImages = 425;
constexpr int kPopupMenu = 427;
constexpr int kToolbarId = 1;

}  // namespace

// The name compared is the displayed one, role suffix included. A row without an item gets rank
// 10000 and so comes after the others when sorted ascending by name.
int ConfigurationList::compareItems(int column, int rowA, int rowB) {
    const ConfigurationWindow::Item a = window_.itemAt(rowA), b = window_.itemAt(rowB);
    return ConfigurationRow::compare(column, window_.rankOf(a), getItemText(rowA, 0), getItemText(rowA, 1),
                                     window_.rankOf(b), getItemText(rowB, 0), getItemText(rowB, 1));
}

ConfigurationWindow::ConfigurationWindow(AppServices& app)
    : app_(app), configuration_(app.configuration()), list_(*this) {}

int32_t ConfigurationWindow::run(Window* owner) {
    if (createFromResource(nullptr, owner, kResource) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool ConfigurationWindow::onInitDialog() {
    setIcon(kIcon);
    toolbar_.create(*this, 0, kToolbarId);
    // Both calls return the index of their first image in the toolbar, so each button's image is
    // that base plus an offset within its own bitmap.
    const int own = toolbar_.addBitmap(kToolbarImages, 24, 22);
    const int standard = toolbar_.addStandardBitmap(IDB_STD_LARGE_COLOR);
    auto button = [&](int image, int command) { toolbar_.addButton(image, command, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0); };
    auto separator = [&] { toolbar_.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0); };
    button(own + 0, NewProvider);
    button(own + 1, NewMailbox);
    button(own + 2, NewNewsgroup);
    button(own + 4, NewFolder);
    separator();
    button(standard + STD_PROPERTIES, Properties);
    button(standard + STD_DELETE, Delete);
    separator();
    button(own + 3, SetMainProvider);
    toolbar_.autoSize();
    // Follows autoSize(), because the list starts where the toolbar ends.
    placeListBelowToolbar(*this, toolbar_, kList);

    list_.attach(this, kList);
    list_.insertColumn(0, "Nome", 50, true);
    list_.insertColumn(1, "Provider", 45, true);
    list_.addKeyCommand(VK_DELETE, Delete);
    list_.setImageList(kRowImages, 16, ListView::Small);
    list_.setSortImages(ConfigurationRow::SortUpImage, ConfigurationRow::SortDownImage);
    for (int32_t i = 0; i < configuration_.providerCount(); ++i) addRow({configuration_.provider(i), nullptr});
    for (int32_t i = 0; i < configuration_.mailboxCount(); ++i) addRow({nullptr, configuration_.mailbox(i)});
    // The rows are added providers first, then mailboxes; the sort must precede the selection so
    // that row 0 is the top one the user sees.
    list_.sortBy(0, 1);
    list_.selectItem(0);
    list_.setFocus();
    return true;
}

// An unknown key gives an Item with neither pointer set, so callers test both pointers before
// using one.
ConfigurationWindow::Item ConfigurationWindow::itemAt(int row) const {
    auto it = items_.find(list_.getItemKey(row));
    return it == items_.end() ? Item{} : it->second;
}

int ConfigurationWindow::rankOf(const Item& item) const {
    if (item.provider) return ConfigurationRow::ProviderRank;
    if (item.mailbox) return ConfigurationRow::mailboxRank(*item.mailbox);
    return ConfigurationRow::NoItemRank;
}

int ConfigurationWindow::addRow(const Item& item) {
    const int row = list_.insertItem(-1);
    // A failed insertion leaves no entry in the map; callers see the negative row.
    if (row < 0) return row;
    // The entry must exist before refreshRow(), which finds the item through it and would
    // otherwise leave the row blank.
    items_[list_.getItemKey(row)] = item;
    refreshRow(row);
    return row;
}

void ConfigurationWindow::refreshRow(int row) {
    const Item item = itemAt(row);
    if (item.provider) {
        list_.setItemText(row, 0, ConfigurationRow::providerName(configuration_, *item.provider));
        // A provider's row repeats its plain name here, without the role, so that sorting by this
        // column puts it together with its mailboxes.
        list_.setItemText(row, 1, item.provider->name);
        list_.setItemImage(row, 0, ConfigurationRow::ProviderImage);
    } else if (item.mailbox) {
        list_.setItemText(row, 0, ConfigurationRow::mailboxName(configuration_, *item.mailbox));
        list_.setItemText(row, 1, ConfigurationRow::mailboxProvider(*item.mailbox));
        list_.setItemImage(row, 0, ConfigurationRow::mailboxImage(configuration_, *item.mailbox));
    }
}

void ConfigurationWindow::refreshAll() {
    for (int row = 0; row < list_.count(); ++row) refreshRow(row);
}

// Called after the deletion with the old row number. From four rows, deleting row 3 leaves n = 3
// and selects row 2; deleting row 1 selects the row that followed it. An empty list selects
// nothing.
void ConfigurationWindow::selectAfterDelete(int row) {
    const int n = list_.count();
    if (n > 0) list_.selectItem(row < n ? row : n - 1);
}

intptr_t ConfigurationWindow::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    switch (commandId(wParam)) {
    // In this group null tells the flow to create an item; properties() calls the same flows with
    // the selected one.
    case NewProvider: providerFlow(nullptr); return 0;
    case NewMailbox: mailboxFlow(nullptr, MailboxDialog::Pop); return 0;
    case NewNewsgroup: mailboxFlow(nullptr, MailboxDialog::News); return 0;
    case NewFolder: folderFlow(nullptr); return 0;
    case Properties: properties(); return 0;
    case Delete: deleteSelected(); return 0;
    case SetMainProvider: setMainProvider(true, true); return 0;
    // Setting a single role has no button on the toolbar, whose button sets both at once.
    case SetMainMailProvider: setMainProvider(true, false); return 0;
    case SetMainNewsProvider: setMainProvider(false, true); return 0;
    case Close: onClose(); return 0;
    default: return Dialog::onCommand(code, wParam, lParam);
    }
}

intptr_t ConfigurationWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    if (controlId == kList) {
        // The test on the item keeps a double click in the empty area from opening the selected
        // row.
        if (code == NM_DBLCLK && record.item >= 0) {
            properties();
            return 0;
        }
        if (code == NM_RCLICK) {
            Menu menu;
            if (menu.load(kPopupMenu)) menu.popupAtCursor(*this, 0, false);
            return 0;
        }
    }
    return Dialog::onNotify(controlId, code, control, record);
}

// Enter edits the selected item.
void ConfigurationWindow::onOk() { properties(); }

// No question is asked, since the changes are already in the configuration; 1 tells the caller
// that there were some.
void ConfigurationWindow::onClose() { endModal(modified_ ? 1 : 2); }

void ConfigurationWindow::onSize(uintptr_t kind, intptr_t lParam, int height) {
    Dialog::onSize(kind, lParam, height);
    // The base class handles the new size first, then the list is fitted again below the toolbar.
    placeListBelowToolbar(*this, toolbar_, kList);
}
