/*
 * Shows file dialogs on the GUI thread and hands the answer back to the calling thread. The choose
 * functions go through the installed picker, or through the Qt one when none is installed. The Qt
 * picker's three methods share one routine, run, which opens the dialog without blocking and then
 * waits for its result. Paths cross to Qt as file system bytes, while titles and filters are
 * converted as program text.
 */
#include "ui/FileDialogs.h"

#include <memory>
#include <QFileDialog>
#include <atomic>
#include "ui/Cp1252.h"
#include "ui/FilePaths.h"
#include "ui/GuiThread.h"
#include "ui/ModalWait.h"
#include "ui/Window.h"

namespace {

// Not owned: whoever installs a picker keeps it alive until it is replaced and the calls using it
// have returned.
std::atomic<FilePicker*> installed{nullptr};

QWidget* ownerWidget(Window* owner) {
    QWidget* w = owner ? owner->widget() : nullptr;
    return w ? w->window() : nullptr;
}

class QtFilePicker : public FilePicker {
public:
    bool openFile(Window* owner, String& path, const FileFilter& filter, const String& title) override {
        std::vector<String> chosen;
        // run succeeds only with at least one name, so front() is valid; on a cancel path keeps
        // its initial value.
        if (!run(owner, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, path, filter, title, "", chosen)) return false;
        path = chosen.front();
        return true;
    }
    bool openFiles(Window* owner, std::vector<String>& paths, const FileFilter& filter, const String& title) override {
        std::vector<String> chosen;
        if (!run(owner, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, "", filter, title, "", chosen)) return false;
        paths.insert(paths.end(), chosen.begin(), chosen.end());
        return true;
    }
    bool saveFile(Window* owner, String& path, const FileFilter& filter, const String& title, const String& extension) override {
        std::vector<String> chosen;
        if (!run(owner, QFileDialog::AcceptSave, QFileDialog::AnyFile, path, filter, title, extension, chosen)) return false;
        path = chosen.front();
        return true;
    }

private:
    static bool run(Window* owner, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode, const String& initial,
                    const FileFilter& filter, const String& title, const String& extension, std::vector<String>& chosen) {
        // Shared: the dialog may answer after a thread quit ended the wait.
        auto wait = std::make_shared<ModalWait>(owner && owner->isOwnerThread() ? owner->ownerLoop() : nullptr);
        // Shared like wait, because a late answer still writes here after run has returned.
        auto files = std::make_shared<QStringList>();
        bool shown = gui::invoke([&] {
            auto* d = new QFileDialog(ownerWidget(owner), title.isEmpty() ? QString() : toQt(title));
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->setAcceptMode(accept);
            d->setFileMode(mode);
            if (!filter.empty()) d->setNameFilter(toQt(qtFilterText(filter)));
            if (!initial.isEmpty()) d->selectFile(pathToQt(initial));
            if (!extension.isEmpty()) d->setDefaultSuffix(pathToQt(extension));
            QObject::connect(d, &QFileDialog::finished, d, [d, files, wait](int result) {
                // The names are stored before finish(), which lets the waiting caller go on and
                // read them.
                if (result == QDialog::Accepted) *files = d->selectedFiles();
                if (!wait->isFinished()) wait->finish(result == QDialog::Accepted ? 1 : 0);
            });
            // Deleted with its owner's widget (the owner window was destroyed).
            QObject::connect(d, &QObject::destroyed, [wait] {
                // An answered dialog is destroyed too (WA_DeleteOnClose); the check keeps that
                // from finishing the wait a second time.
                if (!wait->isFinished()) wait->finish(0);
            });
            // open() returns at once, so gui::invoke can end and the waiting is left to wait()
            // below.
            d->open();
        });
        // shown is tested first: without a dialog nothing would finish the wait. Any result other
        // than 1 counts as a cancel.
        if (!shown || wait->wait() != 1 || files->isEmpty()) return false;
        for (const QString& f : *files) chosen.push_back(pathFromQt(f));
        return true;
    }
};

}  // namespace

void setFilePicker(FilePicker* picker) { installed = picker; }

FilePicker& filePicker() {
    static QtFilePicker qt;
    // Loaded once, so a picker removed by another thread between the test and the use cannot turn
    // into a null reference.
    FilePicker* p = installed.load();
    return p ? *p : qt;
}

bool chooseFileToOpen(Window* owner, String& path, const FileFilter& filter, const String& title) {
    return filePicker().openFile(owner, path, filter, title);
}

bool chooseFilesToOpen(Window* owner, std::vector<String>& paths, const FileFilter& filter, const String& title) {
    return filePicker().openFiles(owner, paths, filter, title);
}

bool chooseFileToSave(Window* owner, String& path, const FileFilter& filter, const String& title) {
    return filePicker().saveFile(owner, path, filter, title, defaultExtension(path, filter));
}

String defaultExtension(const String& name, const FileFilter& filter) {
    const int dot = name.rfind(".");
    const int slash = std::max(name.rfind("/"), name.rfind("\\"));
    // A dot before the last separator belongs to a folder: in "/home/a.b/file" the dot is at 7 and
    // the slash at 9, so the filter decides.
    if (dot >= 0 && dot > slash) return name.mid(dot + 1);
    if (!filter.empty()) {
        const String& pattern = filter.front().second;
        const int first = pattern.find('.');
        if (first >= 0) {
            // "*.txt;*.log" gives "txt;*.log", then "txt" after the cut at the semicolon. "*.*"
            // gives "*", which is no real extension and is refused below.
            String ext = pattern.mid(first + 1);
            const int end = ext.find(';');
            if (end >= 0) ext = ext.left(end);
            if (ext.find('*') < 0 && ext.find('?') < 0) return ext;
        }
    }
    return "";
}

String qtFilterText(const FileFilter& filter) {
    String out;
    for (const auto& [description, pattern] : filter) {
        // An empty description ends the list, even when more pairs follow it.
        if (description.isEmpty()) break;
        if (!out.isEmpty()) out += ";;";
        String masks = pattern;
        masks.replaceAll(";", " ");
        // Qt shows the masks itself: drop a copy of them from the description.
        String shown = description;
        // The cut starts at the " (" found here, but only if the text ends in ")". "Text (*.txt)"
        // with "*.txt;*.log" becomes "Text (*.txt *.log)".
        const int open = shown.find(" (");
        if (open >= 0 && shown.endsWith(")")) shown = shown.left(open);
        out += shown.view();
        out += " (";
        out += masks.view();
        out += ")";
    }
    return out;
}
