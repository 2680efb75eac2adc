#pragma once
// The target of a copy or a save into a folder: a new message file (the next
// free number) or an existing one rewritten. Either way the text goes to a
// hidden side file first, which takes the message's name only after close()
// has written it whole (and, for close, flushed it to disk); a writer that
// stops half-way calls discard(), and one that is killed leaves only the side
// file, so no cut or empty message is ever listed.

#include <cstdint>
#include <vector>
#include "base/FileStream.h"
#include "base/String.h"

class FolderWriter {
public:
    FolderWriter() = default;
    ~FolderWriter();
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    // foldersDirectory ends in "/".
    int32_t setUp(const String& foldersDirectory, const String& folderName);
    // Takes the next message number of the folder and opens its side file
    // for writing; path() is the message's name once closed (a number taken
    // meanwhile by another program moves it to the next free one). 0, or
    // the error number (a missing folder directory fails).
    int32_t createMessage(LineStream*& stream);
    // Rewrites an existing message file of the folder. The new text goes to
    // a side file that replaces the message only when close() succeeds, so a
    // rewrite that fails half-way leaves the stored message as it was.
    int32_t openMessage(const String& fileName, LineStream*& stream);
    const String& path() const { return path_; }
    // Flushes, syncs and closes the file and syncs its directory; 0 when the
    // message is safely on disk, else the error number.
    int32_t close();
    // Writes out and closes the file without waiting for the disk; for a
    // caller that makes a whole batch durable at once before anything is
    // deleted (see syncFolderFiles). 0, or the error number.
    int32_t closeUnsynced();
    // Closes and deletes a file whose writing failed: a file this writer
    // created, or the side file of a rewrite (the message stays unchanged).
    void discard();
    bool isOpen() const { return file_.isOpen(); }
    int32_t lastError() const { return lastError_; }
    String errorText() const;

    const String& folderDirectory() const { return directory_; }

private:
    int32_t finish(bool durable);
    int32_t publishNewMessage();
    void dropSideFile();
    String directory_;   // foldersDirectory + folder name + "/"
    String folderName_;
    FileStream file_;
    String path_;
    String sideFile_;   // the text being written, until close; empty otherwise
    bool created_ = false;
    int32_t lastError_ = 0;
};

// Makes files written with closeUnsynced durable, with their directory
// entries. 0, or the first error number.
int32_t syncFolderFiles(const std::vector<String>& files);
