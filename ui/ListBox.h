#pragma once
// A list box. A right press selects the entry under the pointer as a left
// press would; the right release reaches the parent's onRightClick
// (WM_NOTIFY NM_RCLICK with the list box's id and handle). A sorted list box
// (style "sorted") keeps its entries in case-insensitive order. Each entry
// may carry a value of the owner's (itemData).

#include <vector>
#include "ui/Control.h"

class ListBox : public Control {
public:
    int addString(const String& text);      // the new entry's index
    int count() const;
    bool deleteString(int index);
    int currentIndex() const;               // the selected entry, -1 when none
    bool setCurrentIndex(int index);        // -1 clears
    void deleteAll();
    int textLength(int index) const;        // -1 for a bad index
    String itemText(int index) const;
    bool setItemData(int index, intptr_t value);
    intptr_t itemData(int index) const;     // 0 for a bad index
    // Per-entry selection (list boxes with the "multiple" or "extended"
    // style; a single-selection list keeps at most one).
    bool isSelected(int index) const;
    bool setSelected(int index, bool selected);
    std::vector<int> selectedIndexes() const;   // in entry order
    int selectedCount() const { return static_cast<int>(selectedIndexes().size()); }
    void clearSelection();
    // The entry under the caret (the focus mark), selected or not; -1 none.
    int caretIndex() const;
    bool setCaretIndex(int index);
};

class ComboBox : public Control {
public:
    int addString(const String& text);
    int count() const;
    int currentIndex() const;
    bool setCurrentIndex(int index);
    void deleteAll();
    String itemText(int index) const { return comboItemText(index); }
    bool setItemData(int index, intptr_t value);
    intptr_t itemData(int index) const;
};
