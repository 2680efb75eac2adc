// The counters every access shares, written through to the Mailbox entry.
#include <gtest/gtest.h>

#include "config/Mailbox.h"
#include "engine/Pop3Access.h"

TEST(AccessCounters, WriteThroughAndNotifiedRules) {
    Mailbox entry;
    Pop3Access access;
    access.setName("casella");
    EXPECT_EQ(access.lastCount(), -1);
    access.setMailbox(&entry);

    // A negative count is stored as 0, in the access and in the entry alike.
    access.setNewCount(-3);
    EXPECT_EQ(access.newCount(), 0);
    EXPECT_EQ(entry.newCount(), 0);

    access.setLastCount(12);
    EXPECT_EQ(entry.lastTotal, 12);

    access.setNewCount(5);
    access.raiseNotified(5);
    EXPECT_EQ(access.notifiedCount(), 5);
    // Lowering the new count pulls the notified count down with it, from 5 to 2.
    access.setNewCount(2);
    EXPECT_EQ(access.notifiedCount(), 2);
    EXPECT_EQ(entry.newCount(), 2);
    access.raiseNotified(4);
    EXPECT_EQ(access.notifiedCount(), 4);
    // The larger of the argument and the new count replaces the old value, so despite its name the
    // call can lower it: 4 becomes 2 here.
    access.raiseNotified(1);
    EXPECT_EQ(access.notifiedCount(), 2) << "never below the new count";

    entry.lastTotal = 30;
    entry.setNewCount(7);
    access.loadCounts();
    EXPECT_EQ(access.lastCount(), 30);
    EXPECT_EQ(access.newCount(), 7);

    // Renaming resets the counters.
    access.setName("altro");
    EXPECT_EQ(access.name().str(), "altro");
    EXPECT_EQ(access.lastCount(), -1);
    EXPECT_EQ(access.newCount(), 0);
    EXPECT_EQ(access.notifiedCount(), 0);
}
