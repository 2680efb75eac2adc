#pragma once
// The font choice of the main and mailbox windows, and the mapping between
// the LOGFONT record the configuration stores and Qt's fonts.

#include <QFont>
#include "config/WindowRecords.h"

class Configuration;
class Window;

// The stock fonts: Qt's default proportional and fixed-pitch fonts.
QFont standardUiFont();
QFont standardFixedFont();

// lfHeight < 0 is a character height in pixels, > 0 a cell height; an empty
// face name takes the default family of the pitch the record asks for.
QFont fontFromLogFont(const LogFont& font);
LogFont logFontFromFont(const QFont& font);
// The fixed-pitch companion of a chosen font: same record, no face name.
LogFont fixedPitchVariant(const LogFont& font);

// The font dialog, replaceable for tests.
class FontPicker {
public:
    virtual ~FontPicker() = default;
    // font: the starting font (when start is true) in, the chosen one out.
    virtual bool pickFont(Window* owner, LogFont& font, bool start) = 0;
};
void setFontPicker(FontPicker* picker);   // nullptr: Qt's font dialog
FontPicker& fontPicker();

// What chooseFont changes: the Application's fonts and its window registry.
class FontHost {
public:
    virtual ~FontHost() = default;
    virtual Configuration& configuration() = 0;
    virtual void setFonts(const QFont& uiFont, const QFont& fixedFont) = 0;
    // Tells every open message and mailbox window (registry event 2).
    virtual void fontsChanged() = 0;
};

void chooseFont(Window* window, FontHost& host);
