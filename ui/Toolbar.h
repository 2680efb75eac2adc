#pragma once
// A toolbar above a dialog's client area. Buttons post WM_COMMAND with their
// command id to the window; a button's tooltip is the string-table text
// whose number is its command id.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <cstdint>

class Dialog;
class QToolBar;

constexpr uint8_t TBSTATE_CHECKED = 0x01;
constexpr uint8_t TBSTATE_ENABLED = 0x04;
constexpr uint8_t TBSTATE_HIDDEN = 0x08;
constexpr uint8_t TBSTYLE_BUTTON = 0x00;
constexpr uint8_t TBSTYLE_SEP = 0x01;
constexpr uint8_t TBSTYLE_CHECK = 0x02;
constexpr int IDB_STD_LARGE_COLOR = 1;
// Images of the standard set, in their usual order.
enum StandardImage { STD_CUT, STD_COPY, STD_PASTE, STD_UNDO, STD_REDO, STD_DELETE, STD_FILENEW, STD_FILEOPEN,
                     STD_FILESAVE, STD_PRINTPRE, STD_PROPERTIES, STD_HELP, STD_FIND, STD_REPLACE, STD_PRINT };

// One image of the standard set: the icon theme's, else our own picture.
QIcon standardToolbarIcon(int image);

class Toolbar {
public:
    int32_t create(Dialog& window, uint32_t extraStyle, int controlId);   // 0 or 1
    int addStandardBitmap(int standardBitmapId);    // index of its first image, -1 when unknown
    int addBitmap(int bitmapResourceId, int imageWidth, int imageHeight);  // -1 on failure
    bool addButton(int image, int commandId, uint8_t state, uint8_t style, intptr_t data, int stringIndex);
    void enableButton(int commandId, bool enabled);
    void checkButton(int commandId, bool checked);
    bool isButtonChecked(int commandId) const;
    int buttonCount() const;
    // Qt sizes the toolbar itself; kept so callers can follow the usual order.
    void autoSize() {}
    QToolBar* widget() const { return bar_.data(); }   // GUI thread

private:
    Dialog* window_ = nullptr;
    QPointer<QToolBar> bar_;
    QList<QIcon> images_;
};
