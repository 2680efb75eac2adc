// The desktop's look: dialog units from the desktop's (or the user's) font,
// window buttons only where the resource asks for them, read-only message
// texts drawn like labels, mnemonics shown while Alt is held, the icon theme
// with our pictures standing in, and Qt's own texts in Italian.

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QProxyStyle>
#include <QToolBar>
#include <gtest/gtest.h>
#include "ui/DesktopLook.h"
#include "ui/Dialog.h"
#include "ui/DialogUnits.h"
#include "ui/Icons.h"
#include "ui/Resources.h"
#include "ui/Toolbar.h"
#include "GuiTestSupport.h"

namespace {
void addResources() {
    static bool added = [] {
        QString error;
        bool ok = Resources::addFromText(
            "dialog 9030 120 40\n"
            "  caption \"Fissa\"\n"
            "  edit 10 \"Testo da leggere\" 7 7 100 15 readonly multiline\n"
            "end\n"
            "dialog 9031 120 40\n"
            "  caption \"Grande\"\n"
            "  style resizable minimizebox maximizebox\n"
            "  font 10 \"MS Sans Serif\"\n"
            "end\n",
            "DesktopLookTest", &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }();
    (void)added;
}
}  // namespace

TEST(DesktopLook, DialogUnitsFollowTheBaseFont) {
    guiTestLoop();
    addResources();
    auto clientWidth = [](int id) {
        Dialog d;
        EXPECT_EQ(d.createFromResource(nullptr, nullptr, id), 0);
        const int w = d.dialogWidget()->initialClientSize().width();
        d.destroy();
        return w;
    };
    const QFont desktop = dialogBaseFont();
    EXPECT_EQ(dialogFont(8, "MS Sans Serif").pointSizeF(), desktop.pointSizeF());   // not the resource's 8 points
    EXPECT_DOUBLE_EQ(dialogFont(10, "MS Shell Dlg").pointSizeF(), desktop.pointSizeF() * 10 / 8);
    EXPECT_EQ(dialogFont(12, "Courier New").family(), "Courier New");
    const int normal = clientWidth(9030);

    QFont chosen = desktop;
    chosen.setPointSizeF(desktop.pointSizeF() * 2);
    setDialogBaseFont(chosen);   // the user's custom font
    const int larger = clientWidth(9030);
    resetDialogBaseFont();
    EXPECT_GT(larger, normal * 3 / 2);
    EXPECT_EQ(clientWidth(9030), normal);
}

TEST(DesktopLook, WindowButtonsAndReadOnlyTexts) {
    guiTestLoop();
    addResources();
    Dialog fixed, large;
    ASSERT_EQ(fixed.createFromResource(nullptr, nullptr, 9030), 0);
    ASSERT_EQ(large.createFromResource(nullptr, nullptr, 9031), 0);
    const Qt::WindowFlags f = fixed.widget()->windowFlags(), l = large.widget()->windowFlags();
    EXPECT_TRUE(f & Qt::CustomizeWindowHint);   // else the hints below are not honoured
    EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE((l & Qt::WindowMinimizeButtonHint) && (l & Qt::WindowMaximizeButtonHint));

    auto* text = static_cast<QPlainTextEdit*>(fixed.controlWidget(10));
    EXPECT_EQ(text->palette().brush(QPalette::Base).color().alpha(), 0);   // the dialog's background shows
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(fixed.itemText(10), "Testo da leggere");
    fixed.destroy();
    large.destroy();
}

TEST(DesktopLook, MnemonicsShowWhileAltIsHeld) {
    guiTestLoop();
    QStyle* style = QApplication::style();
    // Styles that hide mnemonics themselves are left alone.
    if (!qobject_cast<QProxyStyle*>(style)) GTEST_SKIP() << "the style shows mnemonics its own way";
    QWidget target;
    EXPECT_EQ(style->styleHint(QStyle::SH_UnderlineShortcut), 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(style->styleHint(QStyle::SH_UnderlineShortcut), 1);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
    EXPECT_EQ(style->styleHint(QStyle::SH_UnderlineShortcut), 0);
}

TEST(DesktopLook, IconThemeWithOurPicturesAndItalianQtTexts) {
    guiTestLoop();
    // Every standard toolbar image and message icon exists, from the theme
    // or from our own pictures.
    for (int i = STD_CUT; i <= STD_PRINT; ++i) EXPECT_FALSE(standardToolbarIcon(i).isNull()) << i;
    for (SystemIcon kind : {SystemIcon::Question, SystemIcon::Warning, SystemIcon::Information, SystemIcon::Error})
        EXPECT_FALSE(systemIcon(kind).pixmap(32, 32).isNull());
    const QString previous = QIcon::themeName();
    QIcon::setThemeName("kesto-no-such-theme");
    EXPECT_FALSE(standardToolbarIcon(STD_FIND).pixmap(24, 24).isNull());   // ours
    QIcon::setThemeName(previous);
    if (!gui::iconThemeName().isEmpty()) { EXPECT_TRUE(QIcon::hasThemeIcon("document-new")); }

    ASSERT_TRUE(gui::qtTranslationsLoaded());
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QString::fromUtf8("Ann&ulla"));
}
