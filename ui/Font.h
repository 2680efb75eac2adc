#pragma once
// A font the Application owns and windows receive as a font handle: an id
// that is never reused, posted in a message (WM_SETFONT, a window's own
// "set the text's font") or given as a pointer. A window looks the handle up
// when it applies the font; a font deleted meanwhile (the user chose another
// one) is simply not found, and the window keeps the font it has.
//
// Built from the stored font record (LogFont) or from the stock fonts.
// Any thread may look fonts up; the object itself is not changed after it
// is made.

#include <QFont>
#include <cstdint>
#include <memory>
#include <optional>
#include "config/WindowRecords.h"

using FontHandle = uint64_t;   // 0: none

class Font {
public:
    explicit Font(const QFont& font);
    explicit Font(const LogFont& record);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static std::unique_ptr<Font> standardUi();      // the desktop's proportional font
    static std::unique_ptr<Font> standardFixed();   // the desktop's fixed-pitch font

    FontHandle handle() const { return handle_; }
    const QFont& qfont() const { return font_; }
    LogFont record() const;

    // The font of a handle, copied; empty when no such font lives.
    static std::optional<QFont> lookup(FontHandle handle);

private:
    FontHandle handle_;
    QFont font_;
};
