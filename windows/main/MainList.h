#pragma once
// The main window's list: one row per enabled mailbox, newsgroup and folder
// with the columns "Casella", "N." and "Stato". A row's key is its row number
// + 1, so that it follows the row through a sort.

#include <cstdint>
#include <functional>
#include "ui/ListView.h"

class Configuration;
class Mailbox;

class MainList : public ListView {
public:
    static constexpr int kName = 0;
    static constexpr int kCounts = 1;
    static constexpr int kState = 2;

    // Columns and row icons (after attach).
    void setUpColumns();
    // A row for row number `number` at the end.
    void addRow(int32_t number, const Mailbox& mailbox, const Configuration& config);
    // Counts and state from the mailbox entry.
    void redraw(int32_t number, const Mailbox& mailbox, const Configuration& config);
    void setState(int32_t number, const String& text);
    // The row number of the selected row, -1 when none.
    int32_t selectedNumber() const;
    int rowOf(int32_t number) const { return findByKey(static_cast<uint32_t>(number + 1)); }

    // The mailbox of a row number, for sorting "Casella" by kind.
    void setMailboxLookup(std::function<const Mailbox*(int32_t)> lookup, const Configuration* config) {
        lookup_ = std::move(lookup);
        config_ = config;
    }
    int compareItems(int column, int rowA, int rowB) override;

private:
    std::function<const Mailbox*(int32_t)> lookup_;
    const Configuration* config_ = nullptr;
};
