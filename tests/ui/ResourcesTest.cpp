/*
 * Checks the resource table in both directions, the built-in dialogs and images by their ids and
 * small resource texts parsed here, and then the code that turns entries into pixels and icons.
 * Resources::addFromText adds to a table that the static lookups read afterwards, so the tests
 * that parse text use ids of their own (9500 and up for menus, dialogs and bitmaps). Tests that
 * build a real dialog or icons call guiTestLoop() first; those that only read the table or do
 * arithmetic don't need it.
 */
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include "ui/Dialog.h"
#include "ui/DialogUnits.h"
#include "ui/ImageStrip.h"
#include "GuiTestSupport.h"

// The sizes are in dialog units as the resource gives them, not pixels; the layout test below does
// the conversion. The check box 1006 starts out hidden, and a dialog that wants it has to show it.
TEST(Resources, StandardDialogsHaveTheirSizesAndControls) {
    const DialogResource* d = Resources::dialog(103);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width, 225);
    EXPECT_EQ(d->height, 69);
    const ControlResource* check = d->control(1006);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->kind, "checkbox");
    EXPECT_TRUE(check->hasStyle("hidden"));
    EXPECT_EQ(d->control(1)->kind, "defbutton");
    EXPECT_EQ(d->control(1)->text, QString::fromUtf8("&Sì"));
    for (int id : {101, 102, 103, 1001, 536}) EXPECT_NE(Resources::dialog(id), nullptr) << id;
    const DialogResource* p = Resources::dialog(1001);
    const ControlResource* bar = p->control(1002);
    // Compared as whole vectors, so that a failure prints all four numbers at once.
    EXPECT_EQ((std::vector<int>{bar->x, bar->y, bar->width, bar->height}), (std::vector<int>{7, 33, 172, 13}));
    ASSERT_NE(Resources::image(101), nullptr);
    EXPECT_EQ(Resources::image(527)->path, ":/kesto/icons/527.svg");
}

TEST(Resources, MenusAcceleratorsAndStrings) {
    QString error;
    // The backslashes are doubled, so the parser itself receives \t and \" and has to unescape
    // them; the expectations below hold a real tab and bare quotes. The three "end" words close
    // the inner popup, the outer popup and the menu.
    ASSERT_TRUE(Resources::addFromText(
        "menu 9500\n"
        "  popup \"&File\"\n"
        "    item 40001 \"&Apri\\tCtrl+O\"\n"
        "    separator\n"
        "    popup \"&Altro\"\n"
        "      item 40002 \"Di \\\"più\\\"\"\n"
        "    end\n"
        "  end\n"
        "end\n"
        "accelerators 9500\n"
        "  \"Ctrl+O\" 40001\n"
        "end\n"
        "strings\n"
        "  40001 \"Apri un messaggio\"\n"
        "end\n",
        "test", &error))
        << error.toStdString();
    const MenuResource* m = Resources::menu(9500);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 1u);
    const auto& file = m->items[0];
    EXPECT_EQ(file.kind, MenuItemResource::Popup);
    // A separator takes a place among the children: item, separator, popup make 3.
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].text, "&Apri\tCtrl+O");
    EXPECT_EQ(file.children[1].kind, MenuItemResource::Separator);
    EXPECT_EQ(file.children[2].children[0].text, "Di \"più\"");
    EXPECT_EQ(Resources::accelerators(9500)->at(0).command, 40001);
    EXPECT_EQ(Resources::string(40001), "Apri un messaggio");
    // An unknown string id gives an empty text, while an unknown dialog or image would give null.
    EXPECT_EQ(Resources::string(12345), "");
}

TEST(Resources, SyntaxErrorsNameTheLine) {
    struct Case { const char* text; const char* expected; };
    // Errors start with the source name passed to addFromText and a line number counted from 1:
    // "wibble" stands on the second line, so "bad:2:". The missing "end" is matched by its words
    // alone. In the last case a piece width follows two files, which is refused because a width
    // only goes with a single picture to cut.
    const Case cases[] = {
        {"dialog 9600 10\nend\n", "bad:1:"},
        {"dialog 9601 10 10\n  wibble 1 \"\" 0 0 1 1\nend\n", "bad:2: unknown control kind"},
        {"dialog 9602 10 10\n  button 1 \"OK 0 0 1 1\nend\n", "bad:2: unterminated"},
        {"dialog 9603 10 10\n", "missing \"end\""},
        {"bitmap 9604 \"icons/a.svg\" \"icons/b.svg\" 16\n", "bad:1: expected only file names"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Resources::addFromText(c.text, "bad", &error)) << c.text;
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
    }
}

TEST(DialogUnits, ConvertWithTheFontsCharacterSize) {
    // Horizontal units are quarters of baseX and vertical ones eighths of baseY, so 206 across is
    // 206 * 6 / 4 = 309.
    DialogUnits u;
    u.baseX = 6;
    u.baseY = 13;
    EXPECT_EQ(u.toPixelsX(4), 6);
    EXPECT_EQ(u.toPixelsX(206), 309);
    EXPECT_EQ(u.toPixelsY(8), 13);
    EXPECT_EQ(u.toPixelsY(15), 24);   // 24.375 rounds down
    EXPECT_EQ(u.toPixelsY(14), 23);   // 22.75 rounds up
    // -24.375 goes to the nearest whole number, -24; rounding down to the next lower one would
    // give -25.
    EXPECT_EQ(DialogUnits::mulDiv(-15, 13, 8), -24);
}

TEST(DialogUnits, StandardDialogsAreLaidOutExactlyInDialogUnits) {
    guiTestLoop();
    struct Case { int dialog, control, x, y, width, height; };
    const Case cases[] = {
        {101, 1000, 7, 7, 206, 15}, {101, 1002, 7, 27, 206, 12}, {101, 1, 56, 50, 50, 14}, {101, 2, 120, 50, 50, 14},
        {102, 1005, 7, 7, 159, 8},  {102, 1004, 7, 20, 159, 12}, {102, 1, 32, 42, 50, 14}, {102, 2, 92, 42, 50, 14},
        {103, 1008, 7, 7, 20, 20},  {103, 1007, 44, 7, 174, 18}, {103, 1006, 44, 29, 174, 10}, {103, 1, 54, 48, 50, 14},
        {103, 2, 119, 48, 50, 14},  {1001, 1001, 7, 7, 172, 23}, {1001, 1002, 7, 33, 172, 13}, {1001, 2, 66, 53, 50, 14},
    };
    const std::pair<int, QSize> sizes[] = {{101, {220, 71}}, {102, {173, 63}}, {103, {225, 69}}, {1001, {186, 74}}};
    for (const auto& [id, size] : sizes) {
        Dialog d;
        ASSERT_EQ(d.createFromResource(nullptr, nullptr, id), 0);
        // The expected pixels come from the dialog's own units, so the test holds for whatever
        // font the machine has.
        const DialogUnits& u = d.dialogWidget()->units();
        EXPECT_EQ(d.dialogWidget()->initialClientSize(), QSize(u.toPixelsX(size.width()), u.toPixelsY(size.height()))) << id;
        for (const Case& c : cases) {
            if (c.dialog != id) continue;
            EXPECT_EQ(d.controlWidget(c.control)->geometry(), u.toPixels(c.x, c.y, c.width, c.height)) << id << "/" << c.control;
        }
        d.destroy();
    }
}

TEST(Resources, BitmapsAreStripsOfImages) {
    guiTestLoop();
    QString error;
    // One image per file (sharp at any size), or one picture cut into pieces.
    ASSERT_TRUE(Resources::addFromText("bitmap 9610 \"icons/std-new.svg\" \"icons/std-open.svg\" \"icons/std-save.svg\"\n"
                                       "bitmap 9611 \"icons/101.svg\" 8\n",
                                       "strips", &error))
        << error.toStdString();
    EXPECT_EQ(Resources::image(9610)->parts.size(), 3u);
    const QList<QIcon> files = imageStrip(9610, 24, 22);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[2].pixmap(QSize(24, 22)).size(), QSize(22, 22));   // square pictures keep their shape
    EXPECT_FALSE(files[0].pixmap(QSize(48, 48)).isNull());
    EXPECT_EQ(imageStrip(9611, 8).size(), 4);   // 32 pixels wide in pieces of 8
    EXPECT_TRUE(imageStrip(9612, 16).isEmpty());   // no such bitmap
}
