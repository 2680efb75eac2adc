#pragma once
// The file dialogs, behind a replaceable picker (Qt's dialogs would block a
// test until closed). Filters are (description, pattern) pairs; a pattern
// may hold several masks separated by ";". The calling thread keeps
// handling its messages while the dialog is open.

#include <utility>
#include <vector>
#include "base/String.h"

class Window;

using FileFilter = std::vector<std::pair<String, String>>;

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // path: the initial name in, the chosen path out. Paths are the file
    // system's bytes (ui/FilePaths.h), never program text.
    virtual bool openFile(Window* owner, String& path, const FileFilter& filter, const String& title) = 0;
    virtual bool openFiles(Window* owner, std::vector<String>& paths, const FileFilter& filter, const String& title) = 0;
    // Asks before overwriting; defaultExtension without its dot ("" none).
    virtual bool saveFile(Window* owner, String& path, const FileFilter& filter, const String& title,
                          const String& defaultExtension) = 0;
};

void setFilePicker(FilePicker* picker);   // nullptr: Qt's dialogs
FilePicker& filePicker();

bool chooseFileToOpen(Window* owner, String& path, const FileFilter& filter, const String& title);
// Chosen paths are appended to the list.
bool chooseFilesToOpen(Window* owner, std::vector<String>& paths, const FileFilter& filter, const String& title);
bool chooseFileToSave(Window* owner, String& path, const FileFilter& filter, const String& title);

// The extension of the given name (after its last dot, when that dot comes
// after the last path separator); else what follows the first dot of the
// filter's first pattern; else "".
String defaultExtension(const String& name, const FileFilter& filter);
// "Description (*.a *.b)" lines for Qt.
String qtFilterText(const FileFilter& filter);
