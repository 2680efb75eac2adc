/*
 * Sets up the application's appearance: Italian locale, icon theme, Qt translations and mnemonic
 * underlines. applyDesktopLook runs these steps in turn and needs an existing QApplication. For
 * the underlines, a proxy style answers Qt's style hint from a flag, and an application-wide event
 * filter flips that flag as Alt goes down and up. The translation and mnemonic steps remember
 * their success or first run, so a repeated call does not install them twice.
 */
#include "ui/DesktopLook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>

namespace {
bool translated = false;

// Mnemonic underlines shown while Alt is held, as desktops show them, for
// styles that would otherwise underline them always.
class MnemonicStyle : public QProxyStyle {
public:
    explicit MnemonicStyle(QStyle* base) : QProxyStyle(base) {}
    bool altHeld = false;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* answer) const override {
        if (hint == SH_UnderlineShortcut) return altHeld ? 1 : 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

class AltWatcher : public QObject {
public:
    explicit AltWatcher(MnemonicStyle* style) : style_(style) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only the Alt key changes the flag; other keys pass through untouched.
            if (key->key() == Qt::Key_Alt) show(t == QEvent::KeyPress);
        } else if (t == QEvent::ApplicationDeactivate || t == QEvent::WindowDeactivate) {
            // With Alt+Tab the key may be released in another program, so losing activation has to
            // clear the flag too.
            show(false);
        }
        return QObject::eventFilter(watched, event);
    }
private:
    void show(bool held) {
        // A held key repeats its press event; the comparison avoids repainting all widgets for
        // each repeat.
        if (!style_ || style_->altHeld == held) return;
        style_->altHeld = held;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible()) w->update();
    }
    // Becomes null when the style is deleted, for example after another setStyle call, and show
    // then does nothing.
    QPointer<MnemonicStyle> style_;
};

void mnemonicsAsTheDesktopShowsThem() {
    static bool done = false;
    if (done) return;
    done = true;
    QStyle* base = QApplication::style();
    if (!base || base->styleHint(QStyle::SH_UnderlineShortcut) == 0) return;   // the style hides them itself
    // The proxy takes ownership of its base, and setStyle replaces the application's current
    // style, so the proxy gets a fresh instance of the same style instead of the one in use.
    auto* style = new MnemonicStyle(QStyleFactory::create(base->name()));
    QApplication::setStyle(style);
    qApp->installEventFilter(new AltWatcher(style));
}

// A theme counts as installed when one of the search paths holds its index.theme file, so
// addIconSearchPaths has to run first.
bool themeInstalled(const QString& name) {
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(dir + "/" + name + "/index.theme")) return true;
    return false;
}

// The desktop's icon directories, which Qt names only on some platforms.
void addIconSearchPaths() {
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(':', Qt::SkipEmptyParts);
    const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    dataDirs.prepend(home);
    // Qt's own paths stay in front, followed by the user's directory and then the system ones.
    // Directories already listed or not present are passed over.
    for (const QString& dir : dataDirs)
        if (!paths.contains(dir + "/icons") && QFileInfo(dir + "/icons").isDir()) paths.append(dir + "/icons");
    QIcon::setThemeSearchPaths(paths);
}

void chooseIconTheme() {
    addIconSearchPaths();
    const QString current = QIcon::themeName();
    // Without a desktop (a bare window manager) Qt names only "hicolor",
    // which has no action icons.
    if (!current.isEmpty() && current != "hicolor" && themeInstalled(current)) return;
    // Breeze wins when both are installed; with neither, the current theme name stays.
    for (const char* name : {"breeze", "Adwaita"})
        if (themeInstalled(name)) {
            QIcon::setThemeName(name);
            break;
        }
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName("hicolor");
}

void loadQtTranslations() {
    // Set only after a successful load, so a call after a failed one tries again.
    if (translated) return;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_it loads the catalogues of every Qt module it covers.
    auto* translator = new QTranslator(qApp);
    // Falls back to the qtbase catalogue alone when the combined one cannot be loaded.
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
    mnemonicsAsTheDesktopShowsThem();
}

// "hicolor" counts as no theme, matching the test in chooseIconTheme.
QString iconThemeName() { return QIcon::themeName() == "hicolor" ? QString() : QIcon::themeName(); }

bool qtTranslationsLoaded() { return translated; }

}  // namespace gui
