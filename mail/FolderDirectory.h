#pragma once
// The listing of one folder directory: its message files "N.eml" with their
// numbers, the lowest and highest number known, and the creation of the next
// message file. One access object uses a listing at a time; its own lock
// guards every operation.

#include <cstdint>
#include <vector>
#include "base/Lock.h"
#include "base/String.h"

struct FolderFileRecord {
    String name;          // file name inside the folder, e.g. "17.eml"
    int64_t size = -1;    // bytes; -1 until first asked (see sizeOf)
    int32_t number = 0;   // leading decimal digits of the name, 0 when none
};

class FolderDirectory {
public:
    static constexpr int32_t kAlreadyThere = 1;   // create: the directory existed

    // Lists path + "*.eml" (path ends in "/"). 0, or the error number.
    int32_t list(const String& path, bool ascending);
    // list; when the directory is missing it is created (0, entries empty);
    // kAlreadyThere when it already existed (entries emptied); else the error
    // number.
    int32_t create(const String& path, bool ascending);
    int32_t clear();
    // Starts an empty listing of path whose numbers are already known (from
    // an earlier listing of the same, unchanged directory).
    void startWith(const String& path, int32_t lowest, int32_t highest);

    // Creates the next free "N.eml" (never an existing file) and appends it
    // as the last entry; `index` is then the new count. True when it FAILED.
    bool newMessageFile(int32_t& index);
    // Deletes the file of message n (from 1). 0, or 1 with the error recorded.
    int32_t remove(int32_t n);

    String pathOf(int32_t n);
    String nameOf(int32_t n);
    // Size of message n's file; 0 when n is out of range or the file is gone.
    int64_t sizeOf(int32_t n);
    int32_t numberOf(int32_t n);
    int32_t count();
    const String& path() const { return path_; }

    int32_t lowestNumber() const { return lowest_; }
    int32_t highestNumber() const { return highest_; }
    int32_t lastError() const { return lastError_; }
    String errorText();

private:
    void noteNumber(int32_t number);
    const FolderFileRecord* entry(int32_t n) const;

    Lock lock_;
    String path_;
    std::vector<FolderFileRecord> entries_;
    int32_t lowest_ = 0;
    int32_t highest_ = 0;
    int32_t lastError_ = 0;
};

// The number at the start of a message file name: its leading decimal digits
// (0 when it starts with something else), saturated at INT32_MAX.
int32_t messageFileNumber(std::string_view name);
// True for names the folder store lists: ending in ".eml", in any case.
bool isMessageFileName(std::string_view name);
// Text for a recorded error number: the system's text, or "Errore n. " + e,
// or "Errore sconosciuto." for 0.
String folderErrorText(int32_t error);
// Creates the directory (and a missing parent). 0 or the error number.
int32_t makeFolderDirectory(const String& path);
// Removes a folder's directory only when it is empty: message files are
// never deleted with a folder. 0, or the error number (ENOTEMPTY when it
// still holds files).
int32_t removeEmptyFolderDirectory(const String& path);
