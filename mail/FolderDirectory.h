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

// A listed file counts for numbering only below this number (see
// messageFileNumber), so there is always room for new numbers above it.
inline constexpr int32_t kLargestMessageNumber = 1000000000;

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

    // Takes the next free number N (never one whose "N.eml" exists, nor one
    // another writer has taken) by creating the hidden side file of "N.eml"
    // (sideFileName), empty; the message appears under "N.eml" only when its
    // writer renames the complete side file (FolderWriter). Appends "N.eml"
    // as the last entry; `index` is then the new count. True when it FAILED
    // (and then no side file is left).
    bool newMessageFile(int32_t& index);
    // Deletes the file of message n (from 1). 0, or 1 with the error recorded.
    int32_t remove(int32_t n);
    // Leaves message n out of the listing (the file stays); the messages
    // after it move up by one.
    void drop(int32_t n);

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
// (0 when it starts with something else, or when they make a number too big
// to count on: such a file is listed by its name, like "notes.eml", and takes
// no part in numbering new files).
int32_t messageFileNumber(std::string_view name);
// The hidden side file in which the text of message file `name` is written
// before it takes its name: "." + name + ".new" (never listed: not "*.eml").
String sideFileName(std::string_view name);
// Side files in use by a writer of this process are known here, so that the
// removal of leftovers never takes one that is being written.
void claimSideFile(const String& path);
void releaseSideFile(const String& path);
// Removes the side files of a folder that no writer of this process holds:
// what a writer killed half-way left behind. Only for a folder whose data
// directory this process has locked (DirectoryLock), so that no other running
// copy can be writing them. The count removed, or -1 when the folder cannot
// be read.
int32_t removeLeftoverSideFiles(const String& folderPath);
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
