/*
 * Parses the text resources into one store shared by the whole program and looks entries up by
 * kind and id. A lookup first goes through loaded, which parses the compiled-in files once, and
 * then searches under the mutex. Parsing splits a line into tokens and hands them to the Parser,
 * whose open block decides how the line is read. Except for strings, which are copied, lookups
 * return pointers into the store, and these outlive the lock: parsing the same id again changes
 * what they point to.
 */
#include "ui/Resources.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include "ui/Cp1252.h"

bool ControlResource::hasStyle(std::string_view style) const {
    for (const auto& s : styles)
        if (s == style) return true;
    return false;
}

bool DialogResource::hasStyle(std::string_view style) const {
    for (const auto& s : styles)
        if (s == style) return true;
    return false;
}

// A linear search, so of two controls with one id the first is found. The pointer leads into the
// controls vector and is good only while that vector is unchanged.
const ControlResource* DialogResource::control(int controlId) const {
    for (const auto& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

namespace Resources {
namespace {

// Each kind has its own ids, so dialog 5 and menu 5 can coexist. The maps matter: their nodes stay
// in place when others are added, which keeps handed-out pointers valid.
struct Store {
    std::map<int, DialogResource> dialogs;
    std::map<int, MenuResource> menus;
    std::map<int, std::vector<AcceleratorResource>> accelerators;
    std::map<int, QString> strings;
    std::map<int, ImageResource> images;
};

std::recursive_mutex mutex;
// Never deleted, so pointers into it stay usable while static objects are destroyed at exit.
Store& store() {
    static auto* s = new Store;
    return *s;
}

// One line split into words; quoted words keep their spaces and know the
// escapes \t \n \" and \\.
struct Token {
    QString text;
    bool quoted;
};

// Leaves out empty for a blank or comment line. A # after the first word is an ordinary character.
// The line item 7 "A B" gives three tokens, of which only the last, A B, is quoted.
bool tokenize(const QString& line, std::vector<Token>& out, QString* error) {
    out.clear();
    qsizetype i = 0, n = line.size();
    while (i < n) {
        QChar c = line[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == '#' && out.empty()) return true;
        if (c == '"') {
            QString word;
            ++i;
            bool closed = false;
            while (i < n) {
                QChar d = line[i++];
                if (d == '"') { closed = true; break; }
                if (d == '\\' && i < n) {
                    QChar e = line[i++];
                    word += e == 't' ? QChar('\t') : e == 'n' ? QChar('\n') : e;
                } else {
                    word += d;
                }
            }
            if (!closed) { *error = "unterminated text"; return false; }
            out.push_back({word, true});
            continue;
        }
        qsizetype start = i;
        while (i < n && !line[i].isSpace()) ++i;
        out.push_back({line.mid(start, i - start), false});
    }
    return true;
}

// A quoted number is refused. The value is written even on failure, 0 for a word that is no
// number, so callers must not use it unless this returns true.
bool number(const Token& t, int& value) {
    bool ok = false;
    value = t.text.toInt(&ok);
    return ok && !t.quoted;
}

enum class Block { None, Dialog, Menu, Accelerators, Strings };

class Parser {
public:
    Parser(Store& s, QString origin) : store_(s), origin_(std::move(origin)) {}

    // Stops at the first bad line and reports it counted from 1, with the origin in front. Text
    // that ends inside a block fails too, though its entries are already stored.
    bool parse(const QString& text, QString* error) {
        const auto lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString message;
            std::vector<Token> words;
            if (!tokenize(lines[i], words, &message) || (!words.empty() && !line(words, &message))) {
                if (error) *error = QString("%1:%2: %3").arg(origin_).arg(i + 1).arg(message);
                return false;
            }
        }
        if (block_ != Block::None) {
            if (error) *error = origin_ + ": missing \"end\"";
            return false;
        }
        return true;
    }

private:
    bool line(const std::vector<Token>& w, QString* error) {
        const QString& head = w[0].text;
        switch (block_) {
        case Block::None: return topLevel(w, error);
        case Block::Dialog:
            if (head == "end") return endBlock();
            return dialogLine(w, error);
        case Block::Menu:
            // No check for end here, because it may close just a popup; menuLine decides.
            return menuLine(w, error);
        case Block::Accelerators: {
            if (head == "end") return endBlock();
            int command;
            if (w.size() != 2 || !w[0].quoted || !number(w[1], command)) { *error = "expected \"key\" command"; return false; }
            store_.accelerators[blockId_].push_back({w[0].text, command});
            return true;
        }
        case Block::Strings: {
            if (head == "end") return endBlock();
            int id;
            if (w.size() != 2 || !number(w[0], id) || !w[1].quoted) { *error = "expected id \"text\""; return false; }
            store_.strings[id] = w[1].text;
            return true;
        }
        }
        return false;
    }

    bool endBlock() {
        block_ = Block::None;
        return true;
    }

    bool topLevel(const std::vector<Token>& w, QString* error) {
        const QString& head = w[0].text;
        int id = 0;
        // Tested first because it is the one entry without an id. Several strings blocks add up,
        // and the last text for an id wins.
        if (head == "strings" && w.size() == 1) {
            block_ = Block::Strings;
            return true;
        }
        if (w.size() < 2 || !number(w[1], id)) { *error = "expected a kind and an id"; return false; }
        if (head == "dialog") {
            DialogResource d;
            d.id = id;
            if (w.size() != 4 || !number(w[2], d.width) || !number(w[3], d.height)) { *error = "expected dialog id width height"; return false; }
            store_.dialogs[id] = d;
            current_ = &store_.dialogs[id];
            block_ = Block::Dialog;
            return true;
        }
        if (head == "menu" && w.size() == 2) {
            store_.menus[id] = MenuResource{id, {}};
            menuStack_.assign(1, &store_.menus[id].items);
            block_ = Block::Menu;
            return true;
        }
        if (head == "accelerators" && w.size() == 2) {
            // Starts a repeated table afresh. It also creates the entry, so a table without lines
            // is found as an empty vector, not as nullptr.
            store_.accelerators[id].clear();
            blockId_ = id;
            block_ = Block::Accelerators;
            return true;
        }
        if ((head == "icon" || head == "bitmap") && w.size() >= 3 && w[2].quoted) {
            ImageResource image{id, ":/kesto/" + w[2].text, 0, {}};
            // A quoted fourth word makes it a strip of files: "a.svg" "b.svg" gives two parts and
            // path stays the first. An unquoted one must be the image width, so "a.png" 16 gives
            // width 16 and no parts.
            if (head == "bitmap" && w.size() > 3 && w[3].quoted) {
                for (size_t i = 2; i < w.size(); ++i) {
                    if (!w[i].quoted) { *error = "expected only file names in a strip of files"; return false; }
                    image.parts.push_back(":/kesto/" + w[i].text);
                }
            } else if (w.size() == 4 && !number(w[3], image.imageWidth)) {
                *error = "bad image width";
                return false;
            } else if (w.size() > 4) {
                *error = "unexpected words after the image";
                return false;
            }
            store_.images[id] = image;
            return true;
        }
        *error = "unknown entry \"" + head + "\"";
        return false;
    }

    // A property line of the wrong shape falls through to the control kinds, so a caption without
    // quotes is reported as an unknown control kind.
    bool dialogLine(const std::vector<Token>& w, QString* error) {
        const QString& head = w[0].text;
        if (head == "caption" && w.size() == 2 && w[1].quoted) { current_->caption = w[1].text; return true; }
        if (head == "font" && w.size() == 3 && number(w[1], current_->fontPoints) && w[2].quoted) {
            current_->fontFace = w[2].text;
            return true;
        }
        if (head == "menu" && w.size() == 2 && number(w[1], current_->menuId)) return true;
        if (head == "style") {
            for (size_t i = 1; i < w.size(); ++i) current_->styles.push_back(w[i].text.toStdString());
            return true;
        }
        static const char* kinds[] = {"button", "defbutton", "checkbox", "radio", "label", "edit", "listbox",
                                      "combobox", "listview", "progress", "icon", "groupbox"};
        bool known = false;
        for (const char* k : kinds) known = known || head == k;
        if (!known) { *error = "unknown control kind \"" + head + "\""; return false; }
        ControlResource c;
        c.kind = head.toStdString();
        if (w.size() < 7 || !number(w[1], c.id) || !w[2].quoted || !number(w[3], c.x) || !number(w[4], c.y) ||
            !number(w[5], c.width) || !number(w[6], c.height)) {
            *error = "expected kind id \"text\" x y width height styles";
            return false;
        }
        c.text = w[2].text;
        // Seven words are fixed; whatever follows is a style and is not checked here.
        for (size_t i = 7; i < w.size(); ++i) c.styles.push_back(w[i].text.toStdString());
        current_->controls.push_back(std::move(c));
        return true;
    }

    // The top of the stack is the list being filled. A popup pushes its children and end pops one
    // list: menu, popup, end, end gives depths 1, 2, 1, 0, and 0 closes the block.
    bool menuLine(const std::vector<Token>& w, QString* error) {
        const QString& head = w[0].text;
        auto* items = menuStack_.back();
        if (head == "end") {
            menuStack_.pop_back();
            if (menuStack_.empty()) block_ = Block::None;
            return true;
        }
        if (head == "separator" && w.size() == 1) {
            items->push_back({MenuItemResource::Separator, 0, {}, {}});
            return true;
        }
        if (head == "popup" && w.size() == 2 && w[1].quoted) {
            items->push_back({MenuItemResource::Popup, 0, w[1].text, {}});
            // This pointer holds because nothing is added to the outer list until the popup's end,
            // so its vector cannot reallocate meanwhile.
            menuStack_.push_back(&items->back().children);
            return true;
        }
        int id;
        if (head == "item" && w.size() == 3 && number(w[1], id) && w[2].quoted) {
            items->push_back({MenuItemResource::Item, id, w[2].text, {}});
            return true;
        }
        *error = "expected item, separator, popup or end";
        return false;
    }

    Store& store_;
    QString origin_;
    Block block_ = Block::None;
    int blockId_ = 0;
    DialogResource* current_ = nullptr;
    std::vector<std::vector<MenuItemResource>*> menuStack_;
};

// Files are read in name order, so a later one replaces entries of the same id. A faulty file is
// reported and loading goes on with the next.
Store& loaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto files = QDir(":/kesto").entryList({"*.res"}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile file(":/kesto/" + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            QString error;
            if (!addFromText(QString::fromUtf8(file.readAll()), name, &error))
                std::fprintf(stderr, "Resources: %s\n", error.toLocal8Bit().constData());
        }
    });
    return store();
}

}  // namespace

bool addFromText(const QString& text, const QString& origin, QString* error) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    // Uses store, not loaded: the first load calls this function, and entering its call_once again
    // would deadlock.
    Parser parser(store(), origin);
    return parser.parse(text, error);
}

const DialogResource* dialog(int id) {
    // Before the lock, as the first load takes the mutex itself; the other order could deadlock
    // with a thread already loading.
    Store& s = loaded();
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = s.dialogs.find(id);
    return it == s.dialogs.end() ? nullptr : &it->second;
}

const MenuResource* menu(int id) {
    Store& s = loaded();
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = s.menus.find(id);
    return it == s.menus.end() ? nullptr : &it->second;
}

const std::vector<AcceleratorResource>* accelerators(int id) {
    Store& s = loaded();
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = s.accelerators.find(id);
    return it == s.accelerators.end() ? nullptr : &it->second;
}

QString text(int id) {
    Store& s = loaded();
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = s.strings.find(id);
    return it == s.strings.end() ? QString() : it->second;
}

String string(int id) { return fromQt(text(id)); }

const ImageResource* image(int id) {
    Store& s = loaded();
    std::lock_guard<std::recursive_mutex> hold(mutex);
    auto it = s.images.find(id);
    return it == s.images.end() ? nullptr : &it->second;
}

}  // namespace Resources
