// The list view's rows as the model keeps them: every row's texts in one
// block, the first column's image beside them.
#include <gtest/gtest.h>

#include "ui/ListViewModel.h"

namespace {

ListViewModel::Row row(uint64_t key, std::vector<QString> texts, int image = -1) {
    ListViewModel::Row r;
    r.key = key;
    r.texts = ListViewModel::RowTexts(texts);
    r.image = image;
    return r;
}

}  // namespace

// Texts of any length and content come back as they went in; a column set
// past the last fills the ones between with empty texts; a column inserted
// moves the texts and images after it to the right.
TEST(ListViewModel, RowTextsAndImagesKeepTheirColumns) {
    ListViewModel m;
    m.insertColumn(0, "A");
    m.insertColumn(1, "B");
    const QString zero = QString::fromUtf8("a\0b", 3);   // a zero character inside a text
    const QString longText(70000, QChar('x'));             // past 16 bits of length
    std::vector<ListViewModel::Row> rows;
    rows.push_back(row(7, {zero, longText}, 3));
    rows.push_back(row(8, {}));
    m.insertRows(-1, std::move(rows));
    EXPECT_EQ(m.text(0, 0), zero);
    EXPECT_EQ(m.text(0, 1), longText);
    EXPECT_EQ(m.text(0, 2), QString());
    EXPECT_EQ(m.image(0, 0), 3);
    EXPECT_EQ(m.image(0, 1), -1);
    EXPECT_EQ(m.text(1, 0), QString());

    m.setText(1, 2, "terza");
    EXPECT_EQ(m.text(1, 0), QString());
    EXPECT_EQ(m.text(1, 2), "terza");
    m.setText(0, 0, QString::fromUtf8("caff\xC3\xA8"));
    EXPECT_EQ(m.text(0, 0), QString::fromUtf8("caff\xC3\xA8"));
    EXPECT_EQ(m.text(0, 1), longText);
    m.setImage(0, 1, 5);

    m.insertColumn(0, "Nuova");
    EXPECT_EQ(m.text(0, 0), QString());
    EXPECT_EQ(m.text(0, 1), QString::fromUtf8("caff\xC3\xA8"));
    EXPECT_EQ(m.text(0, 2), longText);
    EXPECT_EQ(m.image(0, 0), -1);
    EXPECT_EQ(m.image(0, 1), 3);
    EXPECT_EQ(m.image(0, 2), 5);
    EXPECT_EQ(m.text(1, 3), "terza");
    EXPECT_EQ(m.row(1)->key, 8u);
    EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(), QString::fromUtf8("caff\xC3\xA8"));
}

// Many rows dropped at once go on another thread; the model is empty at once.
TEST(ListViewModel, ClearingManyRowsLeavesNoneBehind) {
    ListViewModel m;
    m.insertColumn(0, "A");
    std::vector<ListViewModel::Row> rows;
    for (int i = 0; i < 20000; ++i) rows.push_back(row(static_cast<uint64_t>(i + 1), {QString::number(i)}));
    m.insertRows(-1, std::move(rows));
    EXPECT_EQ(m.text(19999, 0), "19999");
    m.clear();
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.findKey(5), -1);
}
