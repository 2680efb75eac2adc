#include "windows/mailbox/MailboxRow.h"

#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "mail/Address.h"
#include "mail/DisplayText.h"
#include "mail/MailDate.h"
#include "mail/Message.h"

namespace {

// The "Data" text: day/month/year and hours:minutes of the local time.
String shortDate(const SystemTime& local) {
    return local.dateTimeText("gg/mm/aaaa").left(16);
}

bool plausible(const SystemTime& t) {
    return t.year > 0 && t.month >= 1 && t.month <= 12 && t.day >= 1;
}

// A name from the configuration or the address book (Windows-1252) as the
// list shows it (UTF-8).
String shownName(const String& configured) { return displayText(configured.view(), "windows-1252"); }

// What a column shows for an address text: the name the book or the
// configuration gives it (`named`, Windows-1252), or the part of the
// message's own display text they kept (UTF-8, always a piece of it).
String shownAddress(const String& named, const String& display) {
    return display.find(named.view()) >= 0 ? named : shownName(named);
}

}  // namespace

void subjectSortKey(std::string_view subject, int32_t& start, int32_t& length, bool& prefixRemoved) {
    size_t at = 0;
    prefixRemoved = false;
    for (;;) {
        std::string_view rest = subject.substr(at);
        if (rest.size() >= 2 && upperChar(rest[0]) == 'R' && rest[1] == ':') {
            at += 2;
        } else if (rest.size() >= 3 && upperChar(rest[0]) == 'R' && upperChar(rest[1]) == 'E' && rest[2] == ':') {
            at += 3;
        } else {
            break;
        }
        prefixRemoved = true;
    }
    size_t end = subject.size();
    while (at < end && subject[at] == ' ')
        ++at;
    while (end > at && subject[end - 1] == ' ')
        --end;
    start = static_cast<int32_t>(at);
    length = static_cast<int32_t>(end - at);
}

void MailboxRow::setTexts(const MailboxRowTexts& t) {
    const String* parts[kTexts] = {&t.subject, &t.from, &t.replyTo, &t.newsgroups, &t.sender, &t.recipient, &t.dateText};
    size_t total = 0;
    for (const String* part : parts)
        total += part->size();
    texts_.clear();
    texts_.reserve(total);
    for (int i = 0; i < kTexts; ++i) {
        texts_.append(parts[i]->view());
        ends_[i] = static_cast<uint32_t>(texts_.size());
    }
    subjectSortKey(subject(), keyStart, keyLength, prefixRemoved);
}

std::vector<String> MailboxRow::columnTexts() const {
    return {String::fromInt(number), String(subject()), String(sender()), String(recipient()), String(dateText()),
            String::fromInt(size)};
}

MailboxRow makeMailboxRow(const Message& message, int32_t number, const Configuration& configuration,
                          const AddressBook* addressBook) {
    static const AddressBook noBook;
    const AddressBook& book = addressBook ? *addressBook : noBook;
    MailboxRow row;
    MailboxRowTexts texts;
    row.number = number;
    row.size = message.size;
    // The list's Oggetto, Mittente and Destinatario are display text (UTF-8),
    // and so are From and Reply-To, which the reply question shows (their
    // addresses are ASCII either way for the reply rules).
    texts.subject = displaySubject(message);
    texts.from = displayFrom(message);
    texts.replyTo = displayReplyTo(message);
    texts.newsgroups = message.newsgroups;
    row.toCount = message.to.isEmpty() ? 0 : message.recipients.count();
    row.ccCount = message.ccList.count();

    if (Signature* own = configuration.findSignatureByEmail(extractAddress(message.from.view()).view())) {
        texts.sender = shownName(own->alias);
    } else {
        const String from = displayFrom(message);
        texts.sender = shownAddress(book.contactDisplayName(from, true), from);
    }

    if (message.to.isEmpty()) {
        Mailbox* group = configuration.findMailboxByUser(message.newsgroups.view());
        texts.recipient = shownName(group ? group->name : message.newsgroups);
    } else {
        const String to = displayTo(message);
        texts.recipient = book.contactDisplayName(to, false);
        if (texts.recipient == to)
            texts.recipient = shownAddress(configuration.senderDisplayName(to), to);
        else
            texts.recipient = shownName(texts.recipient);
    }

    if (!message.date.isEmpty()) {
        SystemTime local = parseMailDate(message.date.view());
        if (plausible(local)) {
            texts.dateText = shortDate(local);
            row.when = local.toEpochSeconds();
        }
    }
    row.setTexts(texts);
    return row;
}

namespace {
// Case does not count, in any script: the display texts folded.
void appendFolded(std::string& out, std::string_view text) {
    out.append(foldCase(text).view());
}
}  // namespace

RowSortKey rowSortKey(const MailboxRow& row, int column) {
    RowSortKey key;
    switch (column) {
    case MailboxColumn::Number:
        key.first = row.number;
        break;
    case MailboxColumn::Size:
        key.first = row.size;
        break;
    case MailboxColumn::Date:
        key.first = row.when;
        break;
    case MailboxColumn::Sender:
        appendFolded(key.text, row.sender());
        break;
    case MailboxColumn::Recipient:
        appendFolded(key.text, row.recipient());
        break;
    case MailboxColumn::Subject:
        // A thread stays together under its recipient: the original first,
        // then the answers in the order they were written. The zero byte
        // ends the recipient below any character, as a shorter text would.
        appendFolded(key.text, row.recipient());
        key.text.push_back('\0');
        appendFolded(key.text, row.subjectKey());
        key.first = row.prefixRemoved ? 1 : 0;
        key.second = row.when;
        break;
    default:
        break;
    }
    return key;
}

int compareSortKeys(const RowSortKey& a, const RowSortKey& b) {
    if (int c = a.text.compare(b.text))
        return c < 0 ? -1 : 1;
    if (a.first != b.first)
        return a.first < b.first ? -1 : 1;
    if (a.second != b.second)
        return a.second < b.second ? -1 : 1;
    return 0;
}

int compareRows(const MailboxRow& a, const MailboxRow& b, int column) {
    return compareSortKeys(rowSortKey(a, column), rowSortKey(b, column));
}
