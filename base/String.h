#pragma once
// An owning 8-bit text (Windows-1252). Never null: an empty String holds "".
// Positions count from 0; -1 means "not found".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class String {
public:
    String() = default;
    String(const char* text) : text_(text ? text : "") {}
    String(const char* text, size_t length) : text_(text, length) {}
    String(std::string text) : text_(std::move(text)) {}
    String(std::string_view text) : text_(text) {}

    static String fromInt(int64_t n);

    const char* c_str() const { return text_.c_str(); }
    const char* data() const { return text_.data(); }
    char* data() { return text_.data(); }
    int length() const { return static_cast<int>(text_.size()); }
    size_t size() const { return text_.size(); }
    bool isEmpty() const { return text_.empty(); }
    char operator[](int i) const { return text_[static_cast<size_t>(i)]; }
    char& operator[](int i) { return text_[static_cast<size_t>(i)]; }
    const std::string& str() const { return text_; }
    std::string& str() { return text_; }
    std::string_view view() const { return text_; }
    operator std::string_view() const { return text_; }

    void clear() { text_.clear(); }
    void reserve(size_t n) { text_.reserve(n); }
    void resize(size_t n) { text_.resize(n); }
    String& append(const char* text, size_t n) { text_.append(text, n); return *this; }
    String& append(std::string_view text) { text_.append(text); return *this; }
    String& append(char c) { text_.push_back(c); return *this; }

    // First occurrence of text at or after start; -1 if none, or if limit is
    // not -1 and the index found is greater than limit.
    int find(std::string_view text, int start = 0, int limit = -1) const;
    int find(char c, int start = 0) const;
    // Last occurrence, found by repeated find starting one after each hit.
    int rfind(std::string_view text) const;
    // count characters from start; -1 = to the end; start outside 0..length-1 gives "".
    String mid(int start, int count = -1) const;
    String left(int n) const { return mid(0, n); }
    String right(int n) const;

    String& upper();               // in place, single-byte Windows-1252 rule
    String& lower();               // in place, single-byte Windows-1252 rule
    String& padLeft(int width, char fill);
    String& trimLeft();            // the space character only; tabs stay
    String& trimRight();
    String& trim() { trimRight(); return trimLeft(); }
    // Every occurrence, left to right, not rescanning the inserted text.
    String& replaceAll(std::string_view what, std::string_view with);
    // Removes leading blanks; if separator occurs returns the text before it and
    // keeps what follows the separator's first character; else returns "" and
    // leaves the string unchanged (apart from the leading blanks).
    String splitFirst(std::string_view separator);

    bool startsWith(std::string_view prefix, bool caseSensitive = true) const;
    bool endsWith(std::string_view suffix, bool caseSensitive = true) const;
    bool equals(std::string_view other) const { return text_ == other; }
    bool notEquals(std::string_view other) const { return text_ != other; }
    bool equalsIgnoreCase(std::string_view other) const;

    String& operator+=(std::string_view text) { text_.append(text); return *this; }
    String& operator+=(char c) { text_.push_back(c); return *this; }
    friend String operator+(const String& a, std::string_view b) { String r(a); r += b; return r; }
    friend String operator+(const char* a, const String& b) { String r(a); r += b.view(); return r; }
    friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
    friend bool operator==(const String& a, const char* b) { return a.text_ == b; }
    friend bool operator<(const String& a, const String& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

// Windows-1252 single-byte case rules (letters with accents included).
char upperChar(char c);
char lowerChar(char c);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, ignoring case.
int compareIgnoreCase(std::string_view a, std::string_view b);
