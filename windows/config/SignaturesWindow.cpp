/*
 * Lists the signatures and lets the user add, edit, delete and choose defaults, working directly
 * on the configuration's objects. Each row's key leads through signatures_ to its Signature, so a
 * row's position, which changes with sorting and deletion, is never stored. The commands set
 * modified_ when they change something, and closing turns that into the result: 1 for changed, 2
 * for unchanged. run() also gives 2 when the window cannot be created.
 */
#include "windows/config/SignaturesWindow.h"

#include <memory>
#include "config/Configuration.h"
#include <QMenu>   // Menu keeps a QPointer to it
#include "ui/Menu.h"
#include "ui/VirtualKeys.h"
#include "windows/config/ListWindowLayout.h"
#include "windows/config/DialogBoxes.h"
#include "windows/config/SignatureDialog.h"

namespace {

constexpr int kResource = 410;
constexpr int kIcon = 415;
constexpr int kRowImages = 529;
constexpr int kRowImage = 15;
constexpr int kMainImage = 412;
constexpr int kPopupMenu = 414;

}  // namespace

SignaturesWindow::SignaturesWindow(Configuration& configuration) : configuration_(configuration) {}

int32_t SignaturesWindow::run(Window* owner) {
    if (createFromResource(nullptr, owner, kResource) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

// The defaults are compared by address, not by alias. The double role is tested first, or a
// signature serving both would show only "(posta)": "Casa" as both defaults reads "Casa (posta e
// news)".
String SignaturesWindow::aliasText(const Configuration& c, const Signature& s) {
    const bool mail = c.defaultMailSignature == &s, news = c.defaultNewsSignature == &s;
    if (mail && news) return s.alias + " (posta e news)";
    if (mail) return s.alias + " (posta)";
    if (news) return s.alias + " (news)";
    return s.alias;
}

bool SignaturesWindow::onInitDialog() {
    setIcon(kIcon);
    toolbar_.create(*this, 0, 1);
    // Each call gives the index of the first image it added, so the STD_ constants are offsets
    // from that base.
    const int standard = toolbar_.addStandardBitmap(IDB_STD_LARGE_COLOR);
    const int own = toolbar_.addBitmap(kMainImage, 24, 22);
    for (auto [image, command] : {std::pair{standard + STD_FILENEW, int(New)},
                                  std::pair{standard + STD_PROPERTIES, int(Properties)},
                                  std::pair{standard + STD_DELETE, int(Delete)}})
        toolbar_.addButton(image, command, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    toolbar_.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0);
    toolbar_.addButton(own, SetMailDefault, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    toolbar_.autoSize();
    // The list takes the room under the toolbar, so the buttons must be in and the toolbar sized
    // before this.
    placeListBelowToolbar(*this, toolbar_, kList);

    list_.attach(this, kList);
    list_.setImageList(kRowImages, 16, ListView::Small);
    // The keys send the same commands as the toolbar buttons, so both ways end in onCommand().
    list_.addKeyCommand(VK_INSERT, New);
    list_.addKeyCommand(VK_DELETE, Delete);
    list_.insertColumn(0, "Alias", 29, true);
    list_.insertColumn(1, "Nome e cognome", 28, true);
    list_.insertColumn(2, "Indirizzo di posta elettronica", 38, true);
    for (int32_t i = 0; i < configuration_.signatureCount(); ++i) addRow(configuration_.signature(i));
    list_.sortBy(0, 1);
    list_.setFocus();
    // Selected after the sort, so row 0 is the first alias in order and not the first one loaded.
    list_.selectItem(0);
    return true;
}

// Null when the row's key is not in the map; callers test for it before using the signature.
Signature* SignaturesWindow::signatureAt(int row) const {
    auto it = signatures_.find(list_.getItemKey(row));
    return it == signatures_.end() ? nullptr : it->second;
}

int SignaturesWindow::addRow(Signature* signature) {
    const int row = list_.insertItem(-1);
    if (row < 0) return row;
    // Must precede refreshRow(), which finds the signature through this map and would otherwise
    // leave the row without text.
    signatures_[list_.getItemKey(row)] = signature;
    list_.setItemImage(row, 0, kRowImage);
    refreshRow(row);
    return row;
}

void SignaturesWindow::refreshRow(int row) {
    const Signature* s = signatureAt(row);
    if (!s) return;
    list_.setItemText(row, 0, aliasText(configuration_, *s));
    list_.setItemText(row, 1, s->fullName);
    list_.setItemText(row, 2, s->email);
}

void SignaturesWindow::refreshAll() {
    for (int row = 0; row < list_.count(); ++row) refreshRow(row);
}

void SignaturesWindow::newSignature() {
    // Owned here until OK, so a cancelled dialog frees it on return.
    auto signature = std::make_unique<Signature>();
    SignatureDialog dialog(configuration_, *signature);
    if (dialog.run(this) != 1) return;
    Signature* s = signature.release();
    if (!configuration_.addSignature(s)) return;
    modified_ = true;
    const int row = addRow(s);
    list_.selectItem(row);
    // A signature that is alone in the list becomes the default for both mail and news. Its row
    // was written before that, so the texts are refreshed to show the role.
    if (list_.count() == 1) {
        configuration_.defaultMailSignature = configuration_.defaultNewsSignature = s;
        refreshAll();
    }
}

void SignaturesWindow::editSelected() {
    const int row = list_.firstSelected();
    Signature* s = row >= 0 ? signatureAt(row) : nullptr;
    if (!s) return;
    SignatureDialog dialog(configuration_, *s);
    if (dialog.run(this) != 1) return;
    modified_ = true;
    // One row is enough: the defaults are pointers to the signature, so a new alias changes no
    // other row.
    refreshRow(row);
}

void SignaturesWindow::deleteSelected() {
    const int row = list_.firstSelected();
    Signature* s = row >= 0 ? signatureAt(row) : nullptr;
    if (!s || !askYesNo(*this, "Vuoi eliminare la firma selezionata?")) return;
    // Both defaults are cleared before the delete, or they would point to freed memory. No other
    // signature takes over the role.
    if (configuration_.defaultMailSignature == s) configuration_.defaultMailSignature = nullptr;
    if (configuration_.defaultNewsSignature == s) configuration_.defaultNewsSignature = nullptr;
    configuration_.signatures.remove(s);
    delete s;   // signatures are read only from the configuration's list and defaults
    modified_ = true;
    // The key is read from the row, so the map entry goes before the row does.
    signatures_.erase(list_.getItemKey(row));
    list_.deleteItem(row);
    const int n = list_.count();
    // Selects the row that moved up, or the last one. With three rows, deleting row 2 leaves n = 2
    // and selects row 1; deleting row 0 selects the new row 0.
    if (n > 0) list_.selectItem(row < n ? row : n - 1);
}

intptr_t SignaturesWindow::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    const int row = list_.firstSelected();
    switch (commandId(wParam)) {
    case New: newSignature(); return 0;
    case Properties: editSelected(); return 0;
    case Delete: deleteSelected(); return 0;
    case SetMailDefault:
    case SetNewsDefault:
        if (Signature* s = row >= 0 ? signatureAt(row) : nullptr) {
            (commandId(wParam) == SetMailDefault ? configuration_.defaultMailSignature
                                                 : configuration_.defaultNewsSignature) = s;
            modified_ = true;
            // All rows are rewritten because the signature that was the default until now loses
            // its mark too.
            refreshAll();
        }
        return 0;
    case Close: onClose(); return 0;
    default: return Dialog::onCommand(code, wParam, lParam);
    }
}

intptr_t SignaturesWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    // A negative item is a double click outside the rows, which must not open the signature that
    // happens to be selected.
    if (controlId == kList && code == NM_DBLCLK && record.item >= 0) {
        editSelected();
        return 0;
    }
    if (controlId == kList && code == NM_RCLICK) {
        Menu menu;
        if (menu.load(kPopupMenu)) menu.popupAtCursor(*this, 0, false);
        return 0;
    }
    return Dialog::onNotify(controlId, code, control, record);
}

// OK opens the selected signature and does not end the window; only onClose() does that here.
void SignaturesWindow::onOk() { editSelected(); }

void SignaturesWindow::onClose() { endModal(modified_ ? 1 : 2); }

void SignaturesWindow::onSize(uintptr_t kind, intptr_t lParam, int height) {
    // The base class handles the new size first, then the list is fitted to it.
    Dialog::onSize(kind, lParam, height);
    placeListBelowToolbar(*this, toolbar_, kList);
}
