#pragma once
// Printing an HTML page file: the print dialog, or a preview window from
// which it can be printed. Both run on the GUI thread and are waited for.

#include "base/String.h"

class Window;

// False when the page could not be read or the user cancelled.
bool printPageFile(Window* owner, const String& path);
bool previewPageFile(Window* owner, const String& path);
// The page printed straight into a PDF file (no dialog); false on failure.
bool printPageFileToPdf(const String& path, const String& pdfPath);
