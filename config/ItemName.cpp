/*
 * Tests names byte by byte as unsigned values, so UTF-8 letters and empty names pass.
 */
#include "config/ItemName.h"

bool isUsableItemName(std::string_view name) {
    if (name == "." || name == "..") return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}
