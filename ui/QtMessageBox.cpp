/*
 * Turns a request in Windows message box flags into a QMessageBox and returns the ID of the
 * answer. The caller's thread works out the buttons and the default, the box is built and opened
 * on the GUI thread, and the caller then waits in a ModalWait that the box's signals finish. Three
 * signals can finish it, so each handler first checks that no earlier one did. When the GUI is not
 * running, show answers IDOK without displaying anything.
 */
#include "ui/QtMessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <optional>
#include <memory>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/Icons.h"
#include "ui/ModalWait.h"
#include "ui/Window.h"
#include "ui/WindowRegistry.h"

namespace {
struct ButtonSpec {
    const char* text;
    int id;
};

// The low four bits pick one set. An unknown value falls back to a lone OK, so the list is never
// empty, which the clamp of the default index relies on. The byte 0xEC is ì in code page 1252.
std::vector<ButtonSpec> buttonsFor(uint32_t flags) {
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Annulla", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"&Interrompi", IDABORT}, {"&Riprova", IDRETRY}, {"&Ignora", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"&S\xEC", IDYES}, {"&No", IDNO}, {"Annulla", IDCANCEL}};
    case MB_YESNO: return {{"&S\xEC", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL: return {{"&Riprova", IDRETRY}, {"Annulla", IDCANCEL}};
    default: return {{"OK", IDOK}};
    }
}

QMessageBox::Icon iconFor(uint32_t flags) {
    switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
std::optional<SystemIcon> systemIconFor(uint32_t flags) {
    switch (flags & 0xF0) {
    case MB_ICONERROR: return SystemIcon::Error;
    case MB_ICONQUESTION: return SystemIcon::Question;
    case MB_ICONWARNING: return SystemIcon::Warning;
    case MB_ICONINFORMATION: return SystemIcon::Information;
    default: return std::nullopt;
    }
}
}  // namespace

int QtMessageBoxHandler::show(uint64_t owner, const String& text, const String& caption, uint32_t flags) {
    if (!gui::isGuiRunning()) return IDOK;
    // The owner is looked at only under the registry's hold: a caller on
    // another thread must not touch a window its own thread may be freeing.
    MessageLoop* ownerLoop = WindowRegistry::loopOf(owner);
    bool ownerHere = false;
    WindowRegistry::withWindow(owner, [&](Window& w) { ownerHere = w.isOwnerThread(); });
    // Shared, because the handlers below keep their own copies and the box may be destroyed after
    // this call has returned. The owner's loop is handed over only if the calling thread owns that
    // window.
    auto wait = std::make_shared<ModalWait>(ownerHere ? ownerLoop : nullptr);
    const std::vector<ButtonSpec> buttons = buttonsFor(flags);
    // Bits 8 to 11 hold the default button counted from zero: 0x100 with Yes/No gives 1, the No
    // button, and 0x300 is cut from 3 to 1.
    const int defaultIndex = std::min<int>(static_cast<int>((flags >> 8) & 0xF), static_cast<int>(buttons.size()) - 1);
    gui::invoke([&] {
        QWidget* parent = nullptr;
        WindowRegistry::withWindow(owner, [&](Window& w) {
            if (w.widget()) parent = w.widget()->window();
        });
        auto* box = new QMessageBox(iconFor(flags), toQt(caption), toQt(text), QMessageBox::NoButton, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The icon theme's picture, as the desktop's own message boxes show it.
        if (std::optional<SystemIcon> kind = systemIconFor(flags)) {
            const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
            box->setIconPixmap(systemIcon(*kind).pixmap(QSize(side, side), box->devicePixelRatioF()));
        }
        box->setTextFormat(Qt::PlainText);   // the text may carry a server's reply
        if (!parent) box->setWindowModality(Qt::NonModal);
        QAbstractButton* escape = nullptr;
        for (size_t i = 0; i < buttons.size(); ++i) {
            // With several buttons of one role Qt cannot tell which one Esc means, so the escape
            // button is set by hand and the answer travels in a property.
            QPushButton* b = box->addButton(toQt(String(buttons[i].text)), QMessageBox::AcceptRole);
            b->setProperty("kestoResult", buttons[i].id);
            if (static_cast<int>(i) == defaultIndex) box->setDefaultButton(b);
            if (buttons[i].id == IDCANCEL || buttons.size() == 1) escape = b;
        }
        if (escape) box->setEscapeButton(escape);
        if (flags & (MB_TOPMOST | MB_SYSTEMMODAL)) box->setWindowFlag(Qt::WindowStaysOnTopHint);
        QObject::connect(box, &QMessageBox::buttonClicked, box, [wait](QAbstractButton* b) {
            if (!wait->isFinished()) wait->finish(b->property("kestoResult").toInt());
        });
        // Closed some other way: the answer of Esc.
        const int closeResult = escape ? escape->property("kestoResult").toInt() : IDCANCEL;
        QObject::connect(box, &QDialog::finished, box, [wait, closeResult] {
            if (!wait->isFinished()) wait->finish(closeResult);
        });
        // Deleted with its owner's widget (the owner window was destroyed).
        QObject::connect(box, &QObject::destroyed, [wait, closeResult] {
            // The buttons are gone by now, so the result is one copied beforehand.
            if (!wait->isFinished()) wait->finish(closeResult);
        });
        box->open();
    });
    return wait->wait();
}

void installQtMessageBox() {
    static QtMessageBoxHandler handler;
    setMessageBoxHandler(&handler);
}
