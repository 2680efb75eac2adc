/*
 * Checks the configuration in memory, with no file involved: lookups, sender names, mailbox
 * set-up, clearing and the sample data. Lookups are compared by pointer, so a pass means the very
 * object that was added and not one that looks equal. Mailbox set-up runs on one object that
 * changes kind several times, which makes the order of the calls part of the test.
 */
#include <gtest/gtest.h>

#include "config/Configuration.h"

namespace {

Provider* provider(const char* name) {
    auto* p = new Provider;
    p->setProviderName(name);
    return p;
}

Signature* identity(const char* alias, const char* email) {
    auto* s = new Signature;
    s->alias = alias;
    s->email = email;
    return s;
}

TEST(ConfigurationModel, LookupsIgnoreCaseAndTakeTheFirstMatch) {
    Configuration c;
    Provider* first = provider("provider.it");
    c.addProvider(first);
    c.addProvider(provider("PROVIDER.it"));
    // Both providers match when case is ignored, and the one added first wins. The next line shows
    // that the whole name must match, not just its start.
    EXPECT_EQ(c.findProvider("PROVIDER.IT"), first);
    EXPECT_EQ(c.findProvider("provider"), nullptr);

    auto* group = new Mailbox;
    // The newsgroup name is kept as the mailbox's user and "Lingua" as its name, so the group is
    // found by user and not by name.
    group->setNntp("Lingua", first, 0, "it.cultura.linguistica", true, true, false, false, "");
    auto* folder = new Mailbox;
    folder->setFolder("Arrivo", true);
    c.addMailbox(group);
    c.addMailbox(folder);
    EXPECT_EQ(c.findMailbox("ARRIVO"), folder);
    EXPECT_EQ(c.findMailboxByUser("IT.Cultura.Linguistica"), group);
    EXPECT_EQ(c.findMailbox("it.cultura.linguistica"), nullptr);

    Signature* mario = identity("Mario", "Mario@Prov.it");
    c.addSignature(mario);
    EXPECT_EQ(c.findSignature("mario"), mario);
    EXPECT_EQ(c.findSignatureByEmail("mario@prov.IT"), mario);
    EXPECT_EQ(c.findSignature(""), nullptr);
}

TEST(ConfigurationModel, SenderDisplayName) {
    Configuration c;
    c.addSignature(identity("Io", "me@example.it"));
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\"Anna Rossi\" <anna@example.it>", "Anna Rossi"},
        {"Mario Rossi <mario@example.it>", "Mario Rossi"},
        {"\"Mio\" <ME@example.it>", "Io"},          // our own identity
        {"anna@example.it", "anna@example.it"},     // no brackets
        {"<anna@example.it>", "<anna@example.it>"}, // nothing before "<"
        {"Anna <anna@example.it", "Anna <anna@example.it"},  // no ">"
        {"\"\" <x@y>", "\"\" <x@y>"},               // quotes only: empty, so the whole text
        {"Anna  <a@b>", "Anna "},                   // only one blank goes
        {"\"Mio <me@example.it>\" <x@evil.it>", "Mio <me@example.it>"},   // a name is no identity
    };
    for (const Case& k : cases) EXPECT_EQ(c.senderDisplayName(k.text).str(), k.shown) << k.text;
}

TEST(ConfigurationModel, MailboxSetUp) {
    Provider p;
    Mailbox m;
    // This total and the new count of 4 are there to be wiped: setPop must put them back to -1 and
    // 0.
    m.lastTotal = 7;
    m.setNewCount(4);
    m.setPop("Posta", &p, 90, "mario", "pw", false, true, true, true, "Arrivo", 2048);
    EXPECT_TRUE(m.isPop());
    EXPECT_EQ(m.lastTotal, -1);
    EXPECT_EQ(m.newCount(), 0);
    // 90 / 60 is 1.5, and plain integer division would give 1 here.
    EXPECT_EQ(m.checkIntervalMinutes(), 2);   // 90 seconds show as 2 minutes
    EXPECT_EQ(m.maxMessageSizeKb(), 2);
    EXPECT_EQ(m.password.str(), "pw");

    // Uses the same mailbox again, so the password "pw" and the limit of 2048 are leftovers that a
    // news mailbox must not keep.
    m.setNntp("Gruppo", &p, 60, "it.test", true, false, false, false, "");
    EXPECT_TRUE(m.isNntp());
    EXPECT_EQ(m.user.str(), "it.test");
    EXPECT_EQ(m.password.str(), "");
    EXPECT_EQ(m.maxMessageSize, 0);
    EXPECT_EQ(m.checkIntervalMinutes(), 1);

    // The folder in turn must drop the provider and the user left by the newsgroup.
    m.setFolder("Cartella", true);
    EXPECT_TRUE(m.isFolder());
    EXPECT_EQ(m.provider, nullptr);
    EXPECT_EQ(m.user.str(), "");
    EXPECT_FALSE(m.includeInUpdateAll);
    EXPECT_TRUE(m.active);
    EXPECT_TRUE(m.receivesDownloads);
    EXPECT_EQ(m.checkIntervalMinutes(), 0);

    // A negative count is held at 0.
    m.setNewCount(-3);
    EXPECT_EQ(m.newCount(), 0);
    m.kind = "MB_POP";   // kind tags compare exactly
    EXPECT_FALSE(m.isPop());

    Mailbox fresh;
    fresh.startNewPop();
    EXPECT_TRUE(fresh.isPop() && fresh.includeInUpdateAll && fresh.active);
    // A mailbox begun this way starts with a total of 0, unlike the -1 that setPop leaves.
    EXPECT_EQ(fresh.lastTotal, 0);
}

TEST(ConfigurationModel, ClearingTheListsClearsTheReferences) {
    Configuration c;
    Provider* p = provider("p");
    c.addProvider(p);
    // Both references name the provider about to go; if they were kept, they would point at
    // something no longer in the list.
    c.defaultMailProvider = c.defaultNewsProvider = p;
    c.mailBeeps = 9;
    c.clearLists();
    EXPECT_EQ(c.providerCount(), 0);
    EXPECT_EQ(c.defaultMailProvider, nullptr);
    EXPECT_EQ(c.defaultNewsProvider, nullptr);
    // Plain settings are not part of the lists and survive.
    EXPECT_EQ(c.mailBeeps, 9);
}

}  // namespace

#include "config/SampleConfiguration.h"

namespace {

TEST(ConfigurationModel, SampleConfigurationHasTheUsualFoldersOneProviderAndOneMailbox) {
    Configuration c;
    fillSampleConfiguration(c);
    ASSERT_EQ(c.providerCount(), 1);
    EXPECT_TRUE(c.provider(0)->hasPop3() && c.provider(0)->hasSmtp());
    int pop = 0, folders = 0;
    for (int i = 0; i < c.mailboxCount(); ++i) {
        pop += c.mailbox(i)->isPop();
        folders += c.mailbox(i)->isFolder();
        // Holds only if no two names are equal apart from case: findMailbox returns the first
        // match, so a repeated name would give an earlier mailbox.
        EXPECT_EQ(c.findMailbox(c.mailbox(i)->name.view()), c.mailbox(i));
    }
    EXPECT_EQ(pop, 1);
    EXPECT_EQ(folders, 4);
    EXPECT_TRUE(c.mainFolder && c.sentFolder && c.outboxFolder && c.trashFolder);
    // A main folder that is also the sent folder would lose its reference when the configuration
    // is saved and loaded again.
    EXPECT_NE(c.mainFolder, c.sentFolder);
    EXPECT_NE(c.mainFolder, c.outboxFolder);
}

}  // namespace
