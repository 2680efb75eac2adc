#pragma once
// Our own declarative resources: dialogs, menus, accelerator tables, the
// string table and images, read from the "*.res" files compiled in under
// ":/kesto/" (UTF-8 text). The grammar, one entry per line, "#" comments:
//
//   dialog ID WIDTH HEIGHT            sizes in dialog units
//     caption "Text"
//     font POINTS "Face"
//     style visible resizable ...     dialog styles
//     menu MENUID                     a menu bar
//     KIND ID "Text" X Y W H STYLE... one control, in tab order
//   end
//   menu ID
//     item ID "&Text\tCtrl+X"   |   separator   |   popup "&Text" ... end
//   end
//   accelerators ID
//     "Ctrl+X" COMMAND
//   end
//   strings
//     ID "Text"
//   end
//   icon ID "icons/file.svg"      bitmap ID "icons/file.png" [IMAGEWIDTH]
//   bitmap ID "icons/a.svg" "icons/b.svg" ...   a strip of one image per file
//
// Control kinds: button, defbutton, checkbox, radio, label, edit, listbox,
// combobox, listview, progress, icon, groupbox. Styles: see DialogWidget.cpp,
// which builds a dialog from its resource.

#include <QString>
#include <string>
#include <string_view>
#include <vector>
#include "base/String.h"

struct ControlResource {
    std::string kind;
    int id = 0;
    QString text;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> styles;
    bool hasStyle(std::string_view style) const;
};

struct DialogResource {
    int id = 0;
    int width = 0, height = 0;
    QString caption;
    int fontPoints = 8;
    QString fontFace = "MS Sans Serif";
    int menuId = 0;
    std::vector<std::string> styles;
    std::vector<ControlResource> controls;
    bool hasStyle(std::string_view style) const;
    const ControlResource* control(int id) const;
};

struct MenuItemResource {
    enum Kind { Item, Separator, Popup };
    Kind kind = Item;
    int id = 0;
    QString text;
    std::vector<MenuItemResource> children;
};

struct MenuResource {
    int id = 0;
    std::vector<MenuItemResource> items;
};

struct AcceleratorResource {
    QString key;   // a QKeySequence text, e.g. "Ctrl+O", "Delete", "F5"
    int command = 0;
};

struct ImageResource {
    int id = 0;
    QString path;       // ":/kesto/icons/..." (the first file of a strip of files)
    int imageWidth = 0; // for bitmaps holding a strip of images
    // A strip given as files, one image each (drawn at any size, so strips
    // stay sharp at every scale); empty for a single picture.
    std::vector<QString> parts;
};

namespace Resources {

const DialogResource* dialog(int id);
const MenuResource* menu(int id);
const std::vector<AcceleratorResource>* accelerators(int id);
// String-table text; "" when absent.
QString text(int id);
String string(int id);
const ImageResource* image(int id);

// Parses resource text and adds its entries (tests, and the files at first
// use). False with a message naming the line on a syntax error; what came
// before the error is kept.
bool addFromText(const QString& text, const QString& origin, QString* error);

}  // namespace Resources
