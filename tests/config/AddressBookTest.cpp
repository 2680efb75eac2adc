/*
 * Checks the address book through files in a temporary directory and through lookups in memory.
 * One helper fills the same five contacts for the round-trip, lookup and display-name tests, so
 * the indexes and aliases they expect depend on its order. Expected and damaged files are built by
 * hand, not by the book: a 32-bit count, then four length-prefixed strings per contact. Tests that
 * load or fail to save also read the file again, to see that its bytes stayed as they were.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ConfigBytes.h"
#include "config/AddressBook.h"
#include "tests/support/TempDir.h"

namespace {

Contact* contact(const char* alias, const char* name, const char* computer, const char* email) {
    return new Contact{alias, name, computer, email};
}

// The order fixes the indexes used below. Contacts 0 and 3 have aliases that differ in case alone,
// 2 is empty in all four fields, and 4 has bytes above 0x7F and quotes, which must go through the
// file unchanged.
void fillFive(AddressBook& book) {
    book.add(contact("anna", "Anna Rossi", "PC-ANNA", "anna@example.it"));
    book.add(contact("bruno", "Bruno Bianchi", "", "Bruno@Example.IT"));
    book.add(contact("", "", "", ""));
    book.add(contact("Anna", "Anna Verdi", "ufficio", "verdi@example.it"));
    book.add(contact("\xE8", "Citt\xE0", "pc", "\"x\"@example.it"));
}

TEST(AddressBook, SaveAndLoadKeepEveryContactInOrder) {
    TempDir dir;
    AddressBook book;
    fillFive(book);
    ASSERT_TRUE(book.save(dir.file("Kesto.dir")));

    Bytes expected;
    expected.i32(5);
    for (int i = 0; i < 5; ++i) {
        const Contact* c = book.contact(i);
        expected.str(c->alias.view()).str(c->name.view()).str(c->computer.view()).str(c->email.view());
    }
    EXPECT_EQ(readFile(dir.file("Kesto.dir")), expected.data());
    struct stat st;
    ASSERT_EQ(::stat(dir.file("Kesto.dir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the contacts are for the user's eyes only";

    AddressBook loaded;
    ASSERT_TRUE(loaded.load(dir.file("Kesto.dir")));
    ASSERT_EQ(loaded.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded.contact(i)->alias, book.contact(i)->alias);
        EXPECT_EQ(loaded.contact(i)->name, book.contact(i)->name);
        EXPECT_EQ(loaded.contact(i)->computer, book.contact(i)->computer);
        EXPECT_EQ(loaded.contact(i)->email, book.contact(i)->email);
    }
}

TEST(AddressBook, Lookups) {
    AddressBook book;
    fillFive(book);
    EXPECT_EQ(book.findByAlias("Anna"), 3);   // exact case
    EXPECT_EQ(book.findByAlias("ANNA"), -1);
    EXPECT_EQ(book.findByEmail("bruno@example.it"), 1);
    EXPECT_EQ(book.findByEmail(""), -1);      // not the contact with an empty address
    EXPECT_EQ(book.findByEmail("nobody@example.it"), -1);
    EXPECT_TRUE(book.removeAt(0));
    EXPECT_FALSE(book.removeAt(9));
    // Removal moves the later contacts down by one, so bruno, found at 1 above, is now at 0. The
    // search text also differs in case from the stored address, which an e-mail lookup ignores and
    // an alias lookup does not.
    EXPECT_EQ(book.findByEmail("BRUNO@example.it"), 0);
}

TEST(AddressBook, ContactDisplayName) {
    AddressBook book;
    fillFive(book);
    struct Case {
        const char* text;
        bool useNamePart;
        const char* shown;
    } cases[] = {
        {"\"Bruno B.\" <bruno@example.it>", true, "bruno"},
        {"bruno@EXAMPLE.it", true, "bruno"},
        {"Bruno <bruno@example.it", false, "bruno"},   // no ">": the address runs to the end
        {"\"Carla Neri\" <carla@example.it>", true, "Carla Neri"},
        {"\"Carla Neri\" <carla@example.it>", false, "\"Carla Neri\" <carla@example.it>"},
        {"carla@example.it", true, "carla@example.it"},
        {"<carla@example.it>", true, "<carla@example.it>"},
        {"\"\" <carla@example.it>", true, "\"\" <carla@example.it>"},
        // A name that itself reads "x <y>" does not borrow that contact's alias.
        {"Mario <bruno@example.it> <mario@x.it>", false, "Mario <bruno@example.it> <mario@x.it>"},
        {"\"Mario <bruno@example.it>\" <mario@x.it>", true, "Mario <bruno@example.it>"},
    };
    // An address that belongs to a contact gives the alias whatever the flag says. Otherwise the
    // flag chooses between the name without its quotes and the whole text, and an empty name falls
    // back to the whole text.
    for (const Case& c : cases)
        EXPECT_EQ(book.contactDisplayName(c.text, c.useNamePart).str(), c.shown) << c.text << c.useNamePart;
}

TEST(AddressBook, DamagedFilesKeepTheContactsBeforeTheDamage) {
    Bytes two;
    // The count promises four contacts but two follow. The cut case appends 7 of the 10 bytes of
    // "c" and "C": the 5 of the alias and 2 of the next length, so the third contact breaks off
    // inside a length.
    two.i32(4).str("a").str("A").str("pc").str("a@x").str("b").str("B").str("").str("b@x");
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int contacts;
    } cases[] = {
        {"empty file", "", false, 0},
        {"cut count", std::string("\x02\0", 2), false, 0},
        {"negative count", Bytes().i32(-1).data(), false, 0},
        {"count far beyond the file", Bytes().i32(0x7FFFFFFF).str("a").data(), false, 0},
        {"cut in the third contact", two.data() + Bytes().str("c").str("C").data().substr(0, 7), false, 2},
        {"string too long", Bytes().i32(1).i32(70000).data(), false, 0},
        {"zero contacts", Bytes().i32(0).data(), true, 0},
        {"leading version text", Bytes().str("1.0").i32(1).str("a").str("").str("").str("a@x").data(), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("Kesto.dir"), c.bytes);
        AddressBook book;
        EXPECT_EQ(book.load(dir.file("Kesto.dir")), c.ok);
        EXPECT_EQ(book.count(), c.contacts);
        EXPECT_EQ(readFile(dir.file("Kesto.dir")), c.bytes);
    }
}

TEST(AddressBook, MissingFileIsAnEmptyBook) {
    TempDir dir;
    AddressBook book;
    // No file counts as success, while a file of zero bytes is a failed load in the test above;
    // both leave the book empty.
    EXPECT_TRUE(book.load(dir.file("Kesto.dir")));
    EXPECT_EQ(book.count(), 0);
}

TEST(AddressBook, FailedSaveLeavesTheOldFile) {
    TempDir dir;
    std::string path = dir.file("Kesto.dir");
    writeFile(path, Bytes().i32(0).data());
    AddressBook book;
    // The 65536-character name makes save refuse the whole book, and the old file with its zero
    // count must survive that.
    book.add(contact("lungo", std::string(65536, 'n').c_str(), "", ""));
    EXPECT_FALSE(book.save(path));
    EXPECT_EQ(readFile(path), Bytes().i32(0).data());
    EXPECT_FALSE(book.save(dir.file("missing/Kesto.dir")));
}

}  // namespace
