/*
 * Scans the mixed recipient rows on each call; an absent kind gives an empty vector.
 */
#include "windows/message/MessageDraft.h"

std::vector<String> MessageDraft::recipientsOf(int kind) const {
    std::vector<String> texts;
    for (const RecipientRow& row : recipients)
        if (row.kind == kind) texts.push_back(row.text);
    return texts;
}
