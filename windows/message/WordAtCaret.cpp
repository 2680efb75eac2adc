/*
 * Finds the word's start by scanning left from the caret, then its end by scanning right.
 */
#include "windows/message/WordAtCaret.h"

namespace {
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

String wordAtCaret(const String& text, int caret) {
    const int length = text.length();
    if (caret < 0) caret = 0;
    int begin = 0;
    // A caret past the end starts at the last character; empty text skips the loop.
    for (int i = caret < length ? caret : length - 1; i >= 0; --i)
        if (text[i] == ' ' || isLineEnd(text[i])) {
            begin = i + 1;
            break;
        }
    // After CR comes its LF: the word begins after the whole line end.
    if (begin < length && text[begin] == '\n') ++begin;
    if (begin >= length || text[begin] == ' ' || text[begin] == '\r') return String();
    int end = begin + 1;
    while (end < length && text[end] != ' ' && text[end] != '\r') ++end;
    String word = text.mid(begin, end - begin);
    // "see a.txt." with caret 5 gives "a.txt".
    if (word.endsWith(".")) word = word.left(word.length() - 1);
    return word;
}
