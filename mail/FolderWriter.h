#pragma once
// The target of a copy or a save into a folder: a new message file (the next
// free number) or an existing one rewritten. A file is complete only after
// close() has written it, flushed it to disk and recorded its directory
// entry; a writer that stops half-way calls discard() so that no cut message
// stays behind looking like a real one.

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
    // Creates the next message file of the folder and opens it for writing.
    // 0, or the error number (a missing folder directory fails).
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
    String directory_;   // foldersDirectory + folder name + "/"
    String folderName_;
    FileStream file_;
    String path_;
    String sideFile_;   // a rewrite's new text until close; empty otherwise
    bool created_ = false;
    int32_t lastError_ = 0;
};

// Makes files written with closeUnsynced durable, with their directory
// entries. 0, or the first error number.
int32_t syncFolderFiles(const std::vector<String>& files);
