#pragma once
// One row of the mailbox window's message list: what the list shows (the
// subject, sender and recipient as display text, UTF-8), and the
// few header fields the window's commands read later (reply rules, find,
// sorting). A row keeps these rather than the parser's whole Message, so
// that a list of 100,000 messages stays small.

#include <cstdint>
#include <vector>
#include "base/String.h"

class AddressBook;
class Configuration;
class Message;

// Columns of the list, left to right.
namespace MailboxColumn {
constexpr int Number = 0;     // "N."
constexpr int Subject = 1;    // "Oggetto"
constexpr int Sender = 2;     // "Mittente"
constexpr int Recipient = 3;  // "Destinatario"
constexpr int Date = 4;       // "Data"
constexpr int Size = 5;       // "Byte"
constexpr int Count = 6;
}

// Row images in the small image list.
constexpr int kMailRowImage = 12;
constexpr int kNewsRowImage = 13;

// The texts of a row, as they are set.
struct MailboxRowTexts {
    String subject;
    String from;
    String replyTo;
    String newsgroups;          // not empty: a news article
    String sender;              // the "Mittente" text
    String recipient;           // the "Destinatario" text
    String dateText;            // the "Data" text
};

struct MailboxRow {
    int32_t number = 0;
    int64_t size = 0;
    int64_t when = 0;           // the Date header as local seconds (sorting)
    int32_t toCount = 0;        // addresses in To (reply warnings)
    int32_t ccCount = 0;
    // The subject without its reply prefixes and outer blanks, as the
    // "Oggetto" sort compares it: subject()[keyStart, keyStart + keyLength).
    int32_t keyStart = 0;
    int32_t keyLength = 0;
    bool prefixRemoved = false;

    // Sets the texts (and the subject's sort key).
    void setTexts(const MailboxRowTexts& texts);
    std::string_view subject() const { return text(0); }
    std::string_view from() const { return text(1); }
    std::string_view replyTo() const { return text(2); }
    std::string_view newsgroups() const { return text(3); }
    std::string_view sender() const { return text(4); }
    std::string_view recipient() const { return text(5); }
    std::string_view dateText() const { return text(6); }

    bool isNews() const { return !newsgroups().empty(); }
    std::string_view subjectKey() const { return subject().substr(keyStart, keyLength); }
    // The six column texts.
    std::vector<String> columnTexts() const;

private:
    // The seven texts one after the other in one block: a row of 100,000
    // costs one allocation for them instead of seven.
    static constexpr int kTexts = 7;
    std::string_view text(int i) const {
        uint32_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(texts_.data() + start, ends_[i] - start);
    }
    std::string texts_;
    uint32_t ends_[kTexts] = {};
};

// Builds the row of a listed header. The address book may be null.
MailboxRow makeMailboxRow(const Message& message, int32_t number, const Configuration& configuration,
                          const AddressBook* addressBook);

// Where the subject's sort key begins and ends: the leading "R:" / "RE:"
// prefixes (any case) that follow each other directly are skipped, then the
// blanks at both ends.
void subjectSortKey(std::string_view subject, int32_t& start, int32_t& length, bool& prefixRemoved);

// What a column sorts a row by: a text compared byte by byte (case-folded
// display text, mail/DisplayText.h foldCase, so that case does not count in
// any script), then two numbers. Built once per row and
// sort, so that a sort of 100,000 rows compares plain bytes.
struct RowSortKey {
    std::string text;
    int64_t first = 0;
    int64_t second = 0;
};
RowSortKey rowSortKey(const MailboxRow& row, int column);
int compareSortKeys(const RowSortKey& a, const RowSortKey& b);

// The order of two rows by a column (<0, 0, >0), oldest or smallest first.
int compareRows(const MailboxRow& a, const MailboxRow& b, int column);
