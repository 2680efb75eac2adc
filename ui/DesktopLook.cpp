#include "ui/DesktopLook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
bool translated = false;

bool themeInstalled(const QString& name) {
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(dir + "/" + name + "/index.theme")) return true;
    return false;
}

void chooseIconTheme() {
    const QString current = QIcon::themeName();
    // Without a desktop (a bare window manager) Qt names only "hicolor",
    // which has no action icons.
    if (!current.isEmpty() && current != "hicolor" && themeInstalled(current)) return;
    for (const char* name : {"breeze", "Adwaita"})
        if (themeInstalled(name)) {
            QIcon::setThemeName(name);
            break;
        }
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName("hicolor");
}

void loadQtTranslations() {
    if (translated) return;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_it loads the catalogues of every Qt module it covers.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Italian, QLocale::Italy), "qt", "_", dir) ||
        translator->load("qtbase_it", dir)) {
        QCoreApplication::installTranslator(translator);
        translated = true;
    } else {
        delete translator;
    }
}
}  // namespace

namespace gui {

void applyDesktopLook() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Dates, numbers and Qt's dialogs in Italian, as the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    chooseIconTheme();
    loadQtTranslations();
}

QString iconThemeName() { return QIcon::themeName() == "hicolor" ? QString() : QIcon::themeName(); }

bool qtTranslationsLoaded() { return translated; }

}  // namespace gui
