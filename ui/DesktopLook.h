#pragma once
// The desktop's own look for every window: its style and font (Qt's platform
// theme already gives them), an icon theme (the desktop's, else an installed
// Breeze or Adwaita; our own pictures stand in for what none of them has),
// and Qt's Italian translations, so Qt's own dialogs and edit menus speak
// the program's language.

#include <QString>

namespace gui {

// On the GUI thread after the QApplication exists (initializeGui calls it).
void applyDesktopLook();
// The icon theme in use ("" when none was found).
QString iconThemeName();
// True when Qt's Italian translations were found and installed.
bool qtTranslationsLoaded();

}  // namespace gui
