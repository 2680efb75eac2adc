#pragma once
// The chat window's participants: a sorted list box with the "multiple"
// style, where a click toggles one entry's selection. Each operation below is
// one hand-over to the GUI thread, so that a burst of incoming messages costs
// one per message rather than one per entry looked at.

#include <vector>
#include "base/String.h"
#include "ui/ListBox.h"

class ParticipantList {
public:
    int32_t attach(Dialog* dialog, int controlId);
    ListBox& box() { return box_; }

    // The entry equal to name ignoring case, added unselected when missing;
    // then, when nothing is selected, it is selected; otherwise, when it is
    // not selected, the whole selection is cleared (the user picks again).
    void noteSender(const String& name);
    // noteSender for each name in turn, in one hand-over.
    void noteSenders(const std::vector<String>& names);
    // The entry equal to name ignoring case, added when missing, selected
    // without touching the others.
    void addAndSelect(const String& name);
    // The selected entries' texts, in list order.
    std::vector<String> selected() const;
    void clearSelection();
    // Removes the entry under the caret (selected or not); false when none.
    bool removeCaretEntry();
    bool hasFocus() const;
    // Every entry's text, in list order.
    std::vector<String> entries() const;

private:
    ListBox box_;
};
