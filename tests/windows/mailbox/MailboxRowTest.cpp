// The message list's rows: the texts of the columns and the order of each
// column's sort, the subject rules above all.
#include <gtest/gtest.h>

#include <algorithm>
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "mail/Message.h"
#include "windows/mailbox/MailboxRow.h"

namespace {

// Checks the row model with no window open. subjectSortKey runs over a table of subjects.
// compareRows is reached through a stable sort by the helpers row and sorted, which hand back only
// row numbers, so an expected order reads as a list. makeMailboxRow is reached through a fixture
// that holds one identity, one contact and one newsgroup mailbox, so each name lookup has one
// entry to hit.
TEST(SubjectKey, ReplyPrefixesThatFollowEachOtherDirectly) {
    struct Case {
        const char* subject;
        const char* key;
        bool removed;
    } cases[] = {
        {"Riunione", "Riunione", false},
        {"  Riunione  ", "Riunione", false},
        {"RE: Riunione", "Riunione", true},
        {"re: Riunione", "Riunione", true},
        {"R: Riunione", "Riunione", true},
        {"Re:RE:r:Riunione", "Riunione", true},     // written together: all removed
        {"RE: RE: Riunione", "RE: Riunione", true}, // a blank between: only the first
        {"RE:", "", true},
        {"Reso merce", "Reso merce", false},
        {" RE: Riunione", "RE: Riunione", false},   // a blank before: not a prefix
        {"", "", false},
    };
    for (const Case& c : cases) {
        // The key comes back as a place inside the subject, not as a copy: "RE: Riunione" gives
        // start 4 and length 8, "Re:RE:r:Riunione" start 8 and length 8.
        int32_t start = 0, length = 0;
        bool removed = false;
        subjectSortKey(c.subject, start, length, removed);
        // substr throws when the start lies past the end, so even an empty key needs a start
        // within the subject: for "RE:" at most 3.
        EXPECT_EQ(std::string(c.subject).substr(start, length), c.key) << c.subject;
        EXPECT_EQ(removed, c.removed) << c.subject;
    }
}

MailboxRow row(int32_t number, const char* recipient, const char* subject, int64_t when) {
    MailboxRow r;
    r.number = number;
    r.when = when;
    MailboxRowTexts texts;
    texts.recipient = recipient;
    texts.subject = subject;
    r.setTexts(texts);
    return r;
}

// Takes the rows by value, so a caller can sort one vector by several columns, each time from the
// same starting order. Rows that compare equal keep that order.
std::vector<int32_t> sorted(std::vector<MailboxRow> rows, int column) {
    // The sort needs a strict order, hence "< 0": with "<= 0" two equal rows would each come
    // before the other.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const MailboxRow& a, const MailboxRow& b) { return compareRows(a, b, column) < 0; });
    std::vector<int32_t> numbers;
    for (const MailboxRow& r : rows) numbers.push_back(r.number);
    return numbers;
}

TEST(SubjectSort, RecipientThenSubjectThenTheOriginalThenTheDate) {
    std::vector<MailboxRow> rows = {
        row(1, "anna", "re: Budget", 500),
        row(2, "anna", "Budget", 900),       // the original first, though newer
        row(3, "anna", "RE: budget", 100),   // answers by date
        row(4, "Bruno", "Aaa", 0),           // another recipient comes after
        row(5, "ANNA", "Zeta", 0),
        row(6, "anna", "RE: RE: Budget", 0), // key "RE: Budget": after "Budget"s
    };
    // Recipients compare without case, so "ANNA" falls among the "anna" rows and "Bruno" ends
    // last. Rows 1, 2 and 3 share the key "Budget": 2 had no prefix removed and leads, then 3
    // (date 100) and 1 (date 500). Row 6 follows with "RE: Budget", then 5 with "Zeta".
    EXPECT_EQ(sorted(rows, MailboxColumn::Subject), (std::vector<int32_t>{2, 3, 1, 6, 5, 4}));
}

TEST(ColumnSort, NumbersDatesAndTextsWithoutCase) {
    std::vector<MailboxRow> rows(3);
    const char* senders[] = {"bruno", "Anna", "carla"};
    int64_t sizes[] = {10, 2000, 300};
    int64_t dates[] = {30, 10, 20};
    // Numbers run against the index, so the rows are 10 (bruno, size 10, date 30), 9 (Anna, 2000,
    // 10) and 8 (carla, 300, 20), and each column asks for a different order.
    for (int i = 0; i < 3; ++i) {
        rows[i].number = 10 - i;
        MailboxRowTexts texts;
        texts.sender = senders[i];
        rows[i].setTexts(texts);
        rows[i].size = sizes[i];
        rows[i].when = dates[i];
    }
    // Compared as text, "10" would come before "8"; the expected order holds only for numbers.
    EXPECT_EQ(sorted(rows, MailboxColumn::Number), (std::vector<int32_t>{8, 9, 10}));
    // The same for sizes: as text "2000" would precede "300" and put row 9 before row 8.
    EXPECT_EQ(sorted(rows, MailboxColumn::Size), (std::vector<int32_t>{10, 8, 9}));
    EXPECT_EQ(sorted(rows, MailboxColumn::Date), (std::vector<int32_t>{9, 8, 10}));
    EXPECT_EQ(sorted(rows, MailboxColumn::Sender), (std::vector<int32_t>{9, 10, 8}));
}

class RowTexts : public ::testing::Test {
protected:
    void SetUp() override {
        auto* own = new Signature;
        own->alias = "Io";
        own->email = "me@example.com";
        config.addSignature(own);
        auto* contact = new Contact;
        contact->alias = "Annina";
        contact->email = "anna@example.com";
        book.add(contact);
        auto* group = new Mailbox;
        group->setNntp("Notizie locali", nullptr, 0, "local.test", false, true, false, false, "");
        config.addMailbox(group);
    }
    // Builds a row from just the header fields a test names; the others stay as Message leaves
    // them, and a name outside the five below is silently ignored. Number 7 and size 1234 are
    // fixed, and the column texts are checked against them.
    MailboxRow make(std::initializer_list<std::pair<const char*, const char*>> fields) {
        Message m;
        for (auto [name, value] : fields) {
            std::string n = name;
            if (n == "from") m.from = value;
            if (n == "to") m.to = value;
            if (n == "newsgroups") m.newsgroups = value;
            if (n == "date") m.date = value;
            if (n == "subject") m.subject = value;
        }
        m.splitLists();
        m.size = 1234;
        return makeMailboxRow(m, 7, config, &book);
    }
    Configuration config;
    AddressBook book;
};

TEST_F(RowTexts, SenderRecipientDateAndImage) {
    // Our own identity by its alias, a contact by the book's name, else the name part.
    EXPECT_EQ(make({{"from", "Me Stesso <me@example.com>"}}).sender(), "Io");
    EXPECT_EQ(make({{"from", "anna@example.com"}}).sender(), "Annina");
    EXPECT_EQ(make({{"from", "\"Bruno B.\" <bruno@example.com>"}}).sender(), "Bruno B.");
    // The recipient: the book's name, or the newsgroup mailbox's name.
    EXPECT_EQ(make({{"to", "anna@example.com"}}).recipient(), "Annina");
    EXPECT_EQ(make({{"newsgroups", "local.test"}}).recipient(), "Notizie locali");
    EXPECT_EQ(make({{"newsgroups", "altro.gruppo"}}).recipient(), "altro.gruppo");
    MailboxRow news = make({{"newsgroups", "local.test"}, {"subject", "Ciao"}});
    EXPECT_TRUE(news.isNews());
    std::vector<String> texts = news.columnTexts();
    // Six columns: number first, subject second, size last, the size as plain digits.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "7");
    EXPECT_EQ(texts[1], "Ciao");
    EXPECT_EQ(texts[5], "1234");
    // A date in the sender's zone is shown in ours, day first; none shows nothing.
    MailboxRow dated = make({{"date", "Tue, 1 Dec 2026 10:05:00 +0000"}});
    // The text has the form "dd/mm/yyyy hh:mm", 16 characters. Day and time depend on the zone of
    // the machine, so only the part from the month to the blank after the year is compared.
    EXPECT_EQ(dated.dateText().size(), 16u);
    EXPECT_EQ(dated.dateText().substr(2, 9), "/12/2026 ");
    EXPECT_GT(dated.when, 0);
    EXPECT_EQ(make({{"date", ""}}).dateText(), "");
    // A date that cannot be read is treated like a missing one, with no error and no made-up day.
    EXPECT_EQ(make({{"date", "gibberish"}}).dateText(), "");
    // The texts keep their own places in the row's one block.
    MailboxRow all = make({{"from", "anna@example.com"}, {"subject", "RE: Prova"}, {"newsgroups", "local.test"}});
    EXPECT_EQ(all.subject(), "RE: Prova");
    // The key leaves the stored subject whole: the prefix is still shown and is skipped only for
    // sorting.
    EXPECT_EQ(all.subjectKey(), "Prova");
    EXPECT_EQ(all.from(), "anna@example.com");
    EXPECT_EQ(all.newsgroups(), "local.test");
    // A field that was never given reads as empty, not as a piece of the text next to it.
    EXPECT_EQ(all.replyTo(), "");
}

}  // namespace
