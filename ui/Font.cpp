/*
 * Keeps a process-wide table of living fonts by handle. Constructing a Font adds its entry,
 * destroying it removes the entry, and lookup copies the font out under the same mutex, so the
 * copy stays usable after the Font is gone.
 */
#include "ui/Font.h"

#include <atomic>
#include <map>
#include <mutex>
#include "ui/FontChoice.h"

namespace {
std::mutex mutex;
std::map<FontHandle, QFont>& live() {
    // Never deleted, so a Font destroyed during program exit still finds the table.
    static auto* fonts = new std::map<FontHandle, QFont>;
    return *fonts;
}
FontHandle registerFont(const QFont& font) {
    static std::atomic<FontHandle> last{0};
    // Incremented before use: the first handle is 1, and 0 stays free for "none".
    const FontHandle h = ++last;
    std::lock_guard<std::mutex> hold(mutex);
    live()[h] = font;
    return h;
}
}  // namespace

Font::Font(const QFont& font) : handle_(registerFont(font)), font_(font) {}

Font::Font(const LogFont& record) : Font(fontFromLogFont(record)) {}

Font::~Font() {
    std::lock_guard<std::mutex> hold(mutex);
    live().erase(handle_);
}

std::unique_ptr<Font> Font::standardUi() { return std::make_unique<Font>(standardUiFont()); }
std::unique_ptr<Font> Font::standardFixed() { return std::make_unique<Font>(standardFixedFont()); }

LogFont Font::record() const { return logFontFromFont(font_); }

std::optional<QFont> Font::lookup(FontHandle handle) {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = live().find(handle);
    if (it == live().end()) return std::nullopt;
    return it->second;
}
