/*
 * Takes the name from an address text, dropping the blank first because it hides the closing
 * quote.
 */
#include "config/DisplayName.h"

String namePartBefore(const String& text, int end) {
    String part = text.left(end);
    if (part.length() > 0 && part[part.length() - 1] == ' ') part.resize(part.size() - 1);
    if (part.length() > 0 && part[part.length() - 1] == '"') part.resize(part.size() - 1);
    if (part.length() > 0 && part[0] == '"') part = part.mid(1);
    return part;
}
