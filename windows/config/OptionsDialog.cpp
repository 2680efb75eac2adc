/*
 * Edits three groups of arrival settings, each with a beep count, a run flag and a file name, plus
 * one flag of its own. The controls are filled from the configuration when the dialog opens, and
 * nothing goes back until OK. Control ids and configuration fields sit in two parallel tables, so
 * entry i of kRows and entry i of fieldsOf() must describe the same group.
 */
#include "windows/config/OptionsDialog.h"
#include <array>

#include "base/Lock.h"
#include "config/Configuration.h"
#include "mail/DisplayText.h"
#include "ui/FileDialogs.h"

namespace {

struct Fields {
    int32_t* beeps;
    bool* run;
    String* file;
};

// The pointers reach into the configuration itself: writing through them changes it, and they last
// only as long as it does.
std::array<Fields, 3> fieldsOf(Configuration& c) {
    return {Fields{&c.mailBeeps, &c.runOnMail, &c.mailRunFile}, Fields{&c.newsBeeps, &c.runOnNews, &c.newsRunFile},
            Fields{&c.chatBeeps, &c.runOnChat, &c.chatRunFile}};
}

}  // namespace

int32_t OptionsDialog::run(Window* owner) {
    // A dialog that cannot be created gives 2, which a caller cannot tell from a cancel.
    if (createFromResource(nullptr, owner, 430) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool OptionsDialog::onInitDialog() {
    const auto fields = fieldsOf(configuration_);
    for (size_t i = 0; i < 3; ++i) {
        setItemInt(kRows[i].beeps, *fields[i].beeps);
        checkItem(kRows[i].run, *fields[i].run);
        // onOk() compares against this converted text and not against the stored bytes, so it must
        // be exactly what the control receives.
        shownFiles_[i] = displayText(fields[i].file->view());
        setItemTextUtf8(kRows[i].file, shownFiles_[i]);
        enableItem(kRows[i].file, *fields[i].run);
    }
    checkItem(kUpdateAllAtStart, configuration_.updateAllAtStart);
    return true;
}

intptr_t OptionsDialog::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    const int id = commandId(wParam);
    for (const Row& row : kRows) {
        if (id == row.run) {
            enableItem(row.file, isItemChecked(row.run));
            return 0;
        }
        if (id == row.browse && commandCode(wParam) == BN_CLICKED) {
            String path = itemTextUtf8(row.file);
            // The current text goes in as the starting path and the chosen one comes back in the
            // same variable. Only the control changes here; the configuration waits for OK.
            if (chooseFileToOpen(this, path, FileFilter(), String())) setItemTextUtf8(row.file, displayText(path.view()));
            return 0;
        }
    }
    return Dialog::onCommand(code, wParam, lParam);
}

void OptionsDialog::onOk() {
    // The controls are read first: no hand-over to the GUI thread while the
    // configuration's lock is held.
    std::array<int32_t, 3> beeps;
    std::array<bool, 3> run;
    std::array<String, 3> files;
    for (size_t i = 0; i < 3; ++i) {
        beeps[i] = itemInt(kRows[i].beeps);
        run[i] = isItemChecked(kRows[i].run);
        files[i] = itemTextUtf8(kRows[i].file);
    }
    const bool updateAll = isItemChecked(kUpdateAllAtStart);
    {
        // The automatic checks save the configuration from their threads meanwhile.
        LockHolder hold(configuration_.lock);
        const auto fields = fieldsOf(configuration_);
        for (size_t i = 0; i < 3; ++i) {
            *fields[i].beeps = beeps[i];
            *fields[i].run = run[i];
            // A name left as it was shown keeps its bytes (even ones that are no UTF-8).
            if (files[i] != shownFiles_[i]) *fields[i].file = files[i];
        }
        configuration_.updateAllAtStart = updateAll;
    }
    // The lock's scope has ended, so the dialog closes without holding it.
    Dialog::onOk();
}
