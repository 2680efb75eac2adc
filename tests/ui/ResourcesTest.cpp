#include "ui/Resources.h"

#include <gtest/gtest.h>
#include "ui/DialogUnits.h"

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
    EXPECT_EQ((std::vector<int>{bar->x, bar->y, bar->width, bar->height}), (std::vector<int>{7, 33, 172, 13}));
    ASSERT_NE(Resources::image(101), nullptr);
    EXPECT_EQ(Resources::image(527)->path, ":/kesto/icons/527.svg");
}

TEST(Resources, MenusAcceleratorsAndStrings) {
    QString error;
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
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].text, "&Apri\tCtrl+O");
    EXPECT_EQ(file.children[1].kind, MenuItemResource::Separator);
    EXPECT_EQ(file.children[2].children[0].text, "Di \"più\"");
    EXPECT_EQ(Resources::accelerators(9500)->at(0).command, 40001);
    EXPECT_EQ(Resources::string(40001), "Apri un messaggio");
    EXPECT_EQ(Resources::string(12345), "");
}

TEST(Resources, SyntaxErrorsNameTheLine) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"dialog 9600 10\nend\n", "bad:1:"},
        {"dialog 9601 10 10\n  wibble 1 \"\" 0 0 1 1\nend\n", "bad:2: unknown control kind"},
        {"dialog 9602 10 10\n  button 1 \"OK 0 0 1 1\nend\n", "bad:2: unterminated"},
        {"dialog 9603 10 10\n", "missing \"end\""},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Resources::addFromText(c.text, "bad", &error)) << c.text;
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
    }
}

TEST(DialogUnits, ConvertWithTheFontsCharacterSize) {
    DialogUnits u;
    u.baseX = 6;
    u.baseY = 13;
    EXPECT_EQ(u.toPixelsX(4), 6);
    EXPECT_EQ(u.toPixelsX(206), 309);
    EXPECT_EQ(u.toPixelsY(8), 13);
    EXPECT_EQ(u.toPixelsY(15), 24);   // 24.375 rounds down
    EXPECT_EQ(u.toPixelsY(14), 23);   // 22.75 rounds up
    EXPECT_EQ(DialogUnits::mulDiv(-15, 13, 8), -24);
}
