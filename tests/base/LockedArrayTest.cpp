/*
 * Takes one array of pointers through appends, removals and a resize, each step building on the
 * state left by the one before.
 */
#include "base/LockedArray.h"

#include <gtest/gtest.h>

TEST(LockedArray, GrowsByTenAndKeepsIndexRules) {
    LockedArray a;
    int items[25];
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.append(&items[i]), i);
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_EQ(a.append(&items[10]), 10);
    EXPECT_EQ(a.capacity(), 20);
    EXPECT_EQ(a.at(10), &items[10]);

    EXPECT_FALSE(a.removeAt(a.count()));
    EXPECT_FALSE(a.removeAt(-1));
    EXPECT_TRUE(a.removeAt(0));
    EXPECT_EQ(a.at(0), &items[1]);
    EXPECT_EQ(a.count(), 10);
    EXPECT_EQ(a.indexOf(&items[0]), -1);
    EXPECT_EQ(a.indexOf(&items[5]), 4);
    EXPECT_EQ(a.at(99), nullptr);

    // Resizing drops the old pointers: slot 2 held &items[3] and now reads null, yet counts as
    // used, so the append lands at 3.
    ASSERT_TRUE(a.resize(3));
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.capacity(), 3);
    EXPECT_EQ(a.at(2), nullptr);
    EXPECT_EQ(a.append(&items[0]), 3);
    EXPECT_EQ(a.capacity(), 13);
}
