/*
 * Builds a dialog's Qt widgets from its resource and turns what the user does with them into
 * window messages. The constructor makes the controls in resource order, tags each with its
 * handle, id and kind as properties, and connects its signals; the event filter later reads those
 * tags to know which control an event came from. Clicks, edits, selections, keys, resizing and
 * closing all leave through WindowRegistry::post, so the dialog's handlers are not called from
 * inside a Qt event. Closing and cancelling are only reported too: the widget stays open until its
 * owner acts on the message.
 */
#include "ui/DialogWidget.h"

#include <algorithm>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QVariant>
#include "base/MessageBox.h"
#include "ui/Icons.h"
#include "ui/Menu.h"
#include <QKeySequence>
#include <QShortcut>
#include "ui/ListViewWidget.h"
#include "ui/Notifications.h"
#include "ui/Resources.h"
#include "ui/VirtualKeys.h"
#include "ui/WidgetText.h"
#include "ui/WindowRegistry.h"

namespace {

// The client area keeps the size the resource gives as its preferred size.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {}
    QSize sizeHint() const override { return preferred; }
    // With the Expanding policy this zero minimum lets a resizable dialog shrink below its
    // resource size. A fixed dialog is held by sizeHint instead.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    QSize preferred;
};

// A QObject without the property yields 0 here, and the same holds for idOf.
WindowHandle handleOf(QObject* o) { return o->property("kestoHandle").toULongLong(); }
int idOf(QObject* o) { return o->property("kestoId").toInt(); }

}  // namespace

DialogWidget::DialogWidget(const DialogResource& r, WindowHandle handle, std::vector<BuiltControl>& controls)
    : QDialog(nullptr), handle_(handle) {
    // Only the buttons the resource asks for: without CustomizeWindowHint
    // the window manager would give a fixed dialog minimise and maximise too.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint |
                   (r.hasStyle("minimizebox") ? Qt::WindowMinimizeButtonHint : Qt::Widget) |
                   (r.hasStyle("maximizebox") ? Qt::WindowMaximizeButtonHint : Qt::Widget));
    // Qt's own modality stays off because Dialog::runModal disables the parent itself.
    setModal(false);
    setSizeGripEnabled(false);
    // The font has to be set before the units are measured, and the units before anything is
    // placed, since positions and sizes below are scaled by them. The child controls inherit this
    // font as well.
    setFont(dialogFont(r.fontPoints, r.fontFace));
    units_ = DialogUnits::forFont(font());
    setWindowTitle(r.caption);
    setProperty("kestoHandle", QVariant::fromValue<qulonglong>(handle));

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* area = new ClientArea(this);
    client_ = area;
    // A width of 200 units with a baseX of 7 becomes 200 * 7 / 4 = 350 pixels. This is the client
    // area alone; the menu bar's height is added further down.
    initialClient_ = QSize(units_.toPixelsX(r.width), units_.toPixelsY(r.height));
    area->preferred = initialClient_;
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout_->addWidget(client_, 1);
    client_->installEventFilter(this);

    QButtonGroup* radios = nullptr;
    std::string previousKind;
    for (const ControlResource& c : r.controls) {
        const WindowHandle controlHandle = WindowRegistry::allocate();
        QWidget* w = buildControl(c, controlHandle);
        if (c.kind == "radio") {
            // A run of neighbouring radio buttons forms one exclusive group. Any other control in
            // between, or the "group" style, starts a new one: radio, radio, label, radio makes
            // two groups.
            if (!radios || previousKind != "radio" || c.hasStyle("group")) radios = new QButtonGroup(this);
            auto* b = static_cast<QRadioButton*>(w);
            // Qt's automatic exclusivity goes by the shared parent, and all radio buttons here
            // have client_ as parent. The button group alone must decide which of them exclude
            // each other.
            b->setAutoExclusive(false);
            radios->addButton(b);
        }
        previousKind = c.kind;
        w->setProperty("kestoHandle", QVariant::fromValue<qulonglong>(controlHandle));
        w->setProperty("kestoId", c.id);
        w->setProperty("kestoKind", QString::fromStdString(c.kind));
        w->setGeometry(controlGeometry(c, w));
        // An explicit hide() makes the control stay hidden when the dialog is shown later; a child
        // that was merely not shown yet would appear with its parent.
        if (c.hasStyle("hidden")) w->hide();
        if (c.hasStyle("disabled")) w->setEnabled(false);
        if (c.hasStyle("nohover")) w->setAttribute(Qt::WA_Hover, false);
        // The signals are connected after buildControl has set the initial text, so filling in the
        // resource's texts posts no EN_CHANGE.
        wireControl(w, c, controlHandle);
        controls.push_back({c.id, controlHandle, w});
    }
    // Group boxes only frame: keep them behind the controls they frame.
    for (const BuiltControl& b : controls)
        if (qobject_cast<QGroupBox*>(b.widget.data())) b.widget->lower();
    giveLabelsTheirBuddies(r, controls);

    if (r.menuId)
        if (const MenuResource* menu = Resources::menu(r.menuId)) {
            auto* bar = new QMenuBar(this);
            // The root menu is only a holder for Menu::fill; its top level actions are then put on
            // the bar. Being a child of the bar, it lives as long as the bar shows those actions.
            auto* root = new QMenu(bar);
            root->setObjectName("kestoMenuBarRoot");
            Menu::fill(root, menu->items);
            for (QAction* a : root->actions()) bar->addAction(a);
            connect(bar, &QMenuBar::triggered, this, [this](QAction* a) {
                // An action without a command id reads as 0 and posts nothing. A menu command
                // carries the notification code 0 and no control handle, which tells it from an
                // accelerator's code 1.
                if (int id = a->property("kestoCommand").toInt()) postCommand(id, 0, 0);
            });
            setMenuBarWidget(bar);
        }
    // The menu bar takes its height from the window, so it is added on top: a client height of 200
    // with a bar of 22 makes a window 222 high.
    resize(initialClient_ + QSize(0, layout_->menuBar() ? layout_->menuBar()->sizeHint().height() : 0));
    // This pins the window to the layout's size hint, which comes from ClientArea::preferred.
    // Widgets added above the client later make a fixed dialog grow rather than squeeze its client
    // area.
    if (!r.hasStyle("resizable")) layout_->setSizeConstraint(QLayout::SetFixedSize);
}

// Creates the bare control as a child of client_; the constructor does the tagging, placing and
// wiring. Kinds are compared as exact strings, and styles that a kind does not look at have no
// effect here.
QWidget* DialogWidget::buildControl(const ControlResource& c, WindowHandle) {
    const std::string& k = c.kind;
    if (k == "button" || k == "defbutton") {
        auto* b = new QPushButton(c.text, client_);
        b->setAutoDefault(true);
        b->setDefault(k == "defbutton");
        // keyPressEvent walks this list to find the button that Enter presses, so a push button
        // left out of it would not answer Enter there.
        pushButtons_.push_back(b);
        return b;
    }
    if (k == "checkbox") return new QCheckBox(c.text, client_);
    if (k == "radio") return new QRadioButton(c.text, client_);
    if (k == "label" || k == "icon") {
        auto* l = new QLabel(client_);
        if (k == "icon") {
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // An icon's text is its resource id in decimal. Text that is not a number leaves the
            // label empty.
            bool numeric = false;
            int iconId = c.text.toInt(&numeric);
            if (numeric) l->setPixmap(resourceIcon(iconId).pixmap(32, 32));
            return l;
        }
        // Labels show message and server texts: never read them as markup.
        l->setTextFormat(Qt::PlainText);
        widgets::setText(l, c.text);
        l->setWordWrap(!c.hasStyle("nowrap"));
        // When both styles are given, "center" wins over "right".
        Qt::Alignment a = c.hasStyle("center") ? Qt::AlignHCenter : c.hasStyle("right") ? Qt::AlignRight : Qt::AlignLeft;
        l->setAlignment(a | Qt::AlignTop);
        if (c.hasStyle("sunken")) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    if (k == "edit") {
        if (c.hasStyle("multiline")) {
            auto* e = new QPlainTextEdit(client_);
            e->setReadOnly(c.hasStyle("readonly"));
            e->setPlainText(c.text);
            e->setTabChangesFocus(!c.hasStyle("wanttab"));
            e->setLineWrapMode(c.hasStyle("autohscroll") ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            if (c.hasStyle("readonly")) {
                // A message to read, drawn as a label is: no frame, the
                // dialog's own background; it can still be selected and copied.
                e->setFrameStyle(QFrame::NoFrame);
                // The viewport paints its own background, so changing the frame alone would leave
                // a coloured box. Both the fill and the Base brush have to go for the dialog to
                // show through.
                e->viewport()->setAutoFillBackground(false);
                e->setBackgroundRole(QPalette::Window);
                QPalette p = e->palette();
                p.setBrush(QPalette::Base, Qt::transparent);
                e->setPalette(p);
                e->document()->setDocumentMargin(0);
            }
            return e;
        }
        auto* e = new QLineEdit(c.text, client_);
        e->setReadOnly(c.hasStyle("readonly"));
        if (c.hasStyle("readonly")) {
            // A field to read, not to type in: the dialog's own background.
            QPalette p = e->palette();
            p.setBrush(QPalette::Base, p.brush(QPalette::Window));
            e->setPalette(p);
        }
        if (c.hasStyle("password")) e->setEchoMode(QLineEdit::Password);
        // Digits only, as typed or pasted; the program may still set any text.
        if (c.hasStyle("number"))
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        return e;
    }
    if (k == "listbox") {
        auto* l = new QListWidget(client_);
        // "multiple": a click toggles one entry; "extended": Shift and Ctrl
        // extend the selection; otherwise one entry at a time.
        l->setSelectionMode(c.hasStyle("multiple")   ? QAbstractItemView::MultiSelection
                            : c.hasStyle("extended") ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
        // The style is only recorded as a property; no sorting is switched on in the widget here.
        // The combo box below does the same.
        l->setProperty("kestoSorted", c.hasStyle("sorted"));
        return l;
    }
    if (k == "combobox") {
        auto* b = new QComboBox(client_);
        b->setEditable(!c.hasStyle("dropdownlist"));
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setProperty("kestoSorted", c.hasStyle("sorted"));
        // The resource's height is the open drop-down list's: as many entries
        // as fit in it below the closed box.
        const int closed = b->sizeHint().height();
        const int entry = std::max(1, b->fontMetrics().height() + 2);
        // With a resource height of 160 pixels, a closed box of 24 and entries of 18, the list
        // shows 136 / 18 = 7 entries. A height smaller than the closed box would give a negative
        // count, hence the minimum of one.
        b->setMaxVisibleItems(std::max(1, (units_.toPixelsY(c.height) - closed) / entry));
        return b;
    }
    if (k == "listview") {
        auto* v = new ListViewWidget(client_);
        if (c.hasStyle("single")) v->setSelectionMode(QAbstractItemView::SingleSelection);
        if (c.hasStyle("noheader")) v->setHeaderHidden(true);
        return v;
    }
    if (k == "progress") {
        auto* p = new QProgressBar(client_);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        return p;
    }
    if (k == "groupbox") return new QGroupBox(c.text, client_);
    // An unknown kind still gets a plain widget, which keeps the list of built controls in step
    // with the resource and gives the control a handle.
    return new QWidget(client_);
}

namespace {
// A doubled ampersand is a literal one and is skipped as a pair: "R&&D" has no mnemonic, "R&&D
// &Nome" has one. A single ampersand at the very end marks nothing and does not count.
bool hasMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return true;
        ++i;
    }
    return false;
}
}  // namespace

void DialogWidget::giveLabelsTheirBuddies(const DialogResource& r, const std::vector<BuiltControl>& controls) {
    // A label's mnemonic ("&Nome:") moves the focus to the control after it
    // in the tab order, as a dialog's static text does.
    for (size_t i = 0; i < r.controls.size() && i < controls.size(); ++i) {
        const ControlResource& c = r.controls[i];
        auto* label = qobject_cast<QLabel*>(controls[i].widget.data());
        if (c.kind != "label" || !label || !hasMnemonic(c.text)) continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* next = controls[j].widget.data();
            // Labels, icons and group boxes take no input, so the search passes over them to the
            // next control. If none follows, the label keeps its text and gets no buddy.
            if (!next || r.controls[j].kind == "label" || r.controls[j].kind == "groupbox" || r.controls[j].kind == "icon") continue;
            QString shown = c.text;
            // QLabel reads "&" as a mnemonic only while it has a buddy, so the resource text goes
            // in with its ampersand just before setBuddy. replace() works in place, hence the
            // copy.
            label->setText(shown.replace("\r\n", "\n"));
            label->setBuddy(next);
            break;
        }
    }
}

QRect DialogWidget::controlGeometry(const ControlResource& c, QWidget* w) const {
    QRect r = units_.toPixels(c.x, c.y, c.width, c.height);
    // A combo box shows one line; its resource height is the list's.
    if (qobject_cast<QComboBox*>(w)) r.setHeight(w->sizeHint().height());
    return r;
}

// Every WM_COMMAND of this widget passes through here. The id and code share wParam and the
// control's handle travels in lParam; it is 0 when the command comes from a menu, an accelerator
// or a key.
void DialogWidget::postCommand(int id, int code, WindowHandle control) {
    WindowRegistry::post(handle_, WM_COMMAND, makeCommandParam(id, code), static_cast<intptr_t>(control));
}

// Packs four numbers into the two message parameters, so no pointer has to outlive the post. An
// item of -1 means that no row is concerned.
void DialogWidget::postNotify(int id, int code, int item, int subItem) {
    WindowRegistry::post(handle_, WM_NOTIFY, packNotifyW(id, code), packNotifyL(item, subItem));
}

// Which signal is chosen decides whether the program's own changes are reported. textChanged also
// fires when code sets the text, so EN_CHANGE comes for both; clicked, activated and textEdited
// come from a press, a choice or typing, not from setChecked, setCurrentIndex or setText. The
// lambdas copy the id and handle, so they do not depend on the resource entry.
void DialogWidget::wireControl(QWidget* w, const ControlResource& c, WindowHandle h) {
    const int id = c.id;
    w->installEventFilter(this);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        connect(b, &QAbstractButton::clicked, this, [this, id, h] { postCommand(id, BN_CLICKED, h); });
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        connect(e, &QLineEdit::textChanged, this, [this, id, h] { postCommand(id, EN_CHANGE, h); });
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        // Scrolling widgets get their mouse events on the viewport but their keys on the widget
        // itself, so both need the filter. The same goes for the lists below.
        e->viewport()->installEventFilter(this);
        connect(e, &QPlainTextEdit::textChanged, this, [this, id, h] { postCommand(id, EN_CHANGE, h); });
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        l->viewport()->installEventFilter(this);
        connect(l, &QListWidget::itemSelectionChanged, this, [this, id, h] { postCommand(id, LBN_SELCHANGE, h); });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, id, h] { postCommand(id, LBN_DBLCLK, h); });
    } else if (auto* b = qobject_cast<QComboBox*>(w)) {
        connect(b, &QComboBox::activated, this, [this, id, h] { postCommand(id, CBN_SELCHANGE, h); });
        // A box that cannot be edited has no line edit, and lineEdit() is then null.
        if (b->lineEdit())
            connect(b->lineEdit(), &QLineEdit::textEdited, this, [this, id, h] { postCommand(id, CBN_EDITCHANGE, h); });
    } else if (auto* v = dynamic_cast<ListViewWidget*>(w)) {
        v->viewport()->installEventFilter(this);
        // One LVN_ITEMCHANGED per change of the selection, naming the row
        // with the focus mark (-1 when none).
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, id, v] {
            QModelIndex current = v->currentIndex();
            postNotify(id, LVN_ITEMCHANGED, current.isValid() ? current.row() : -1, 0);
        });
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this, id](const QModelIndex& index) { postNotify(id, NM_DBLCLK, index.row(), index.column()); });
        connect(v->header(), &QHeaderView::sectionClicked, this,
                [this, id](int column) { postNotify(id, LVN_COLUMNCLICK, -1, column); });
    }
}

// Returning true swallows the event, so the control never sees it; false lets it go on as usual.
// Keys are mostly only observed, while right button events are taken over for the client area, the
// lists and the edits that asked for them. Left and middle buttons pass untouched.
bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Controls marked with kestoKeys hear WM_KEYDOWN on their own handle, not on the dialog's.
        // Keys without a virtual key code give 0 and are not posted.
        if (watched->property("kestoKeys").toBool()) {
            if (uint32_t vk = virtualKeyFromQt(key->key()))
                WindowRegistry::post(handleOf(watched), WM_KEYDOWN, vk, 0);
        }
        if (auto* v = dynamic_cast<ListViewWidget*>(watched)) {
            const int id = idOf(v);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                postNotify(id, NM_RETURN, v->currentIndex().row(), 0);
                // Enter stops here. If it went on, it could reach keyPressEvent and press the
                // default button as well.
                return true;
            }
            // For LVN_KEYDOWN the item field carries the virtual key code, not a row. The key
            // still goes on to the list, so arrows keep moving the selection.
            if (uint32_t vk = virtualKeyFromQt(key->key())) postNotify(id, LVN_KEYDOWN, static_cast<int>(vk), 0);
        }
        return false;
    }
    if (type == QEvent::ContextMenu) {
        // Where the window takes the right button, Qt's own menu never shows.
        return watched == client_ || takesRightButton(watched);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    if (watched == client_) {
        // The dialog's background: the dialog itself hears the button.
        if (type != QEvent::MouseButtonDblClick)
            WindowRegistry::post(handle_, type == QEvent::MouseButtonPress ? WM_RBUTTONDOWN : WM_RBUTTONUP, MK_RBUTTON,
                                 makePointParam(mouse->position().toPoint().x(), mouse->position().toPoint().y()));
        return true;
    }
    if (takesRightButton(watched)) {
        rightButtonOnEdit(watched, type, mouse);
        return true;
    }
    // For a list the watched object is its viewport, so the list is the parent. For other controls
    // the parent is client_, both casts below fail, and the event passes on.
    QObject* view = watched->parent();
    if (auto* l = qobject_cast<QListWidget*>(view)) {
        // A right press selects like a left press; the release tells the window.
        if (type == QEvent::MouseButtonPress) {
            if (QListWidgetItem* item = l->itemAt(mouse->position().toPoint())) {
                if (l->selectionMode() == QAbstractItemView::SingleSelection) {
                    l->setCurrentItem(item);
                } else if (l->selectionMode() == QAbstractItemView::ExtendedSelection) {
                    // As a left press: the entry alone, unless it is part of the selection.
                    l->setCurrentItem(item, item->isSelected() ? QItemSelectionModel::NoUpdate
                                                               : QItemSelectionModel::ClearAndSelect);
                } else {
                    // A list of several choices keeps them: the entry under
                    // the pointer joins the selection (the menu acts on it).
                    l->setCurrentItem(item, QItemSelectionModel::NoUpdate);
                    if (!item->isSelected()) item->setSelected(true);
                }
            }
        } else if (type == QEvent::MouseButtonRelease) {
            // Over the empty part of the list no entry is meant, whichever has the caret.
            QListWidgetItem* item = l->itemAt(mouse->position().toPoint());
            postNotify(idOf(l), NM_RCLICK, item ? l->row(item) : -1, 0);
        }
        // The list never handles the right button itself, or its own selection rules would be
        // applied on top of the ones above.
        return true;
    }
    if (auto* v = dynamic_cast<ListViewWidget*>(view)) {
        if (type == QEvent::MouseButtonPress) {
            // On a selected row the selection stays (the menu acts on all
            // of it); on another row that row alone is selected.
            QModelIndex index = v->indexAt(mouse->position().toPoint());
            // The test covers the whole row, so a press on any column of a selected row keeps a
            // selection of several rows.
            if (index.isValid() && v->selectionModel()->isRowSelected(index.row(), {}))
                v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            else if (index.isValid())
                v->setCurrentIndex(index);
        } else if (type == QEvent::MouseButtonRelease) {
            // Below the last row indexAt gives an invalid index whose row() is -1, the same "no
            // row" value the list box sends.
            postNotify(idOf(v), NM_RCLICK, v->indexAt(mouse->position().toPoint()).row(), 0);
        }
        return true;
    }
    return false;
}

// Finds the edit behind an event, trying the watched object first and then its parent. Only edits
// with the kestoRightButton property set count; for others the result is null and Qt's own context
// menu stays.
QWidget* DialogWidget::rightButtonControl(QObject* watched) {
    // An edit, or the viewport of a multi-line edit.
    for (QObject* o : {watched, watched ? watched->parent() : nullptr})
        if (o && o->property("kestoRightButton").toBool() && (qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o)))
            return static_cast<QWidget*>(o);
    return nullptr;
}

bool DialogWidget::takesRightButton(QObject* watched) { return rightButtonControl(watched) != nullptr; }

// Call this only after takesRightButton has said yes, as the control is used without a null check.
// The posted point is in the control's coordinates, although the event of a multi-line edit comes
// in those of its viewport.
void DialogWidget::rightButtonOnEdit(QObject* watched, QEvent::Type type, QMouseEvent* mouse) {
    QWidget* control = rightButtonControl(watched);
    const QPoint inWatched = mouse->position().toPoint();
    const QPoint point = static_cast<QWidget*>(watched)->mapTo(control, inWatched);
    if (type == QEvent::MouseButtonPress) {
        // With nothing selected the press places the caret, as a left press would.
        if (auto* e = qobject_cast<QLineEdit*>(control)) {
            if (!e->hasSelectedText()) e->setCursorPosition(e->cursorPositionAt(point));
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(control)) {
            // cursorForPosition expects viewport coordinates, so it takes the point before
            // mapping, unlike the line edit above.
            if (!e->textCursor().hasSelection()) e->setTextCursor(e->cursorForPosition(inWatched));
        }
        // The filter swallows the press, so the edit would not get the focus by itself.
        control->setFocus(Qt::MouseFocusReason);
    }
    if (type == QEvent::MouseButtonDblClick) return;
    WindowRegistry::post(handleOf(control), type == QEvent::MouseButtonPress ? WM_RBUTTONDOWN : WM_RBUTTONUP, MK_RBUTTON,
                         makePointParam(point.x(), point.y()));
}

// Receives the keys that the focused control did not use. Escape and Enter become commands here,
// because QDialog's own handling would bypass the posted messages. With Ctrl, Alt or Meta held
// they go to QDialog; Shift and the keypad flag make no difference.
void DialogWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Escape) {
        postCommand(IDCANCEL, BN_CLICKED, 0);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button comes before the default one. click() runs the button's clicked signal,
        // so the command carries that button's own id and handle.
        for (const auto& b : pushButtons_)
            if (b && b->hasFocus() && b->isEnabled()) {
                static_cast<QPushButton*>(b.data())->click();
                return;
            }
        for (const auto& b : pushButtons_)
            if (b && static_cast<QPushButton*>(b.data())->isDefault()) {
                // A disabled or hidden default button still ends the search: Enter then does
                // nothing. IDOK is sent only when no button is the default.
                if (b->isEnabled() && b->isVisible()) static_cast<QPushButton*>(b.data())->click();
                return;
            }
        postCommand(IDOK, BN_CLICKED, 0);
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog::reject would hide the dialog at once. Posting IDCANCEL leaves that choice to the
// dialog's command handler.
void DialogWidget::reject() { postCommand(IDCANCEL, BN_CLICKED, 0); }

void DialogWidget::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; whoever handles WM_CLOSE decides whether it goes
    // away.
    event->ignore();
    WindowRegistry::post(handle_, WM_CLOSE, 0, 0);
}

// The toolbar lies over the top of the client area and is not part of the layout, so it covers
// what is there and moves no control. Only the last one added is kept in toolbar_ and follows
// later resizing.
void DialogWidget::addToolbar(QWidget* toolbar) {
    toolbar->setParent(client_);
    toolbar_ = toolbar;
    // Before the first layout pass the client may still be narrower than its planned size, so the
    // wider of the two is used. setParent also hides the widget, which is why show() follows.
    toolbar->setGeometry(0, 0, std::max(client_->width(), initialClient_.width()), toolbar->sizeHint().height());
    toolbar->show();
    toolbar->raise();
}

uintptr_t DialogWidget::sizeKind() const {
    // A maximised window that is minimised has both states set, so the minimised test has to come
    // first.
    if (isMinimized()) return SIZE_MINIMIZED;
    if (isMaximized()) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

void DialogWidget::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (toolbar_) toolbar_->setGeometry(0, 0, client_->width(), toolbar_->sizeHint().height());
    // The size sent is that of client_, so a menu bar or widgets above it are not counted.
    WindowRegistry::post(handle_, WM_SIZE, sizeKind(), makeSizeParam(client_->width(), client_->height()));
}

void DialogWidget::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // The high word tells a minimised window (activation while minimised).
        const uintptr_t minimised = isMinimized() ? uintptr_t{1} << 16 : 0;
        // The low word is 1 for active and 0 for inactive; a minimised window losing activation
        // therefore sends 0x10000.
        WindowRegistry::post(handle_, WM_ACTIVATE, (isActiveWindow() ? 1 : 0) | minimised, 0);
    } else if (event->type() == QEvent::WindowStateChange) {
        // Minimising changes no size in Qt: report it as the desktop does,
        // and the way back as a restore with the client size.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        // Other state changes, such as full screen, post nothing from here. Maximising usually
        // resizes too, so handlers may get WM_SIZE twice with the same size.
        if (isMinimized() != wasMinimized || (isMaximized() != bool(change->oldState() & Qt::WindowMaximized)))
            WindowRegistry::post(handle_, WM_SIZE, sizeKind(), makeSizeParam(client_->width(), client_->height()));
    }
}

// A menu bar set this way is not counted as a layout item, which keeps the index in addTopWidget
// right.
void DialogWidget::setMenuBarWidget(QMenuBar* bar) { layout_->setMenuBar(bar); }

// client_ is the last item, so each new widget goes just above it and below those added earlier:
// the first call inserts at 0, the second at 1.
void DialogWidget::addTopWidget(QWidget* widget) { layout_->insertWidget(layout_->count() - 1, widget); }

void DialogWidget::addAccelerators(const std::vector<AcceleratorResource>& table) {
    for (const AcceleratorResource& a : table) {
        // The shortcuts belong to the dialog and add up over several calls. If one key is entered
        // twice, Qt reports it as ambiguous instead of activated, and no command is posted.
        auto* shortcut = new QShortcut(QKeySequence(a.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = a.command;
        // An accelerator's WM_COMMAND carries the notification code 1.
        connect(shortcut, &QShortcut::activated, this, [this, command] { postCommand(command, 1, 0); });
    }
}
