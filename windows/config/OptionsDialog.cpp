#include "windows/config/OptionsDialog.h"
#include <array>

#include "config/Configuration.h"
#include "ui/FileDialogs.h"

namespace {

struct Fields {
    int32_t* beeps;
    bool* run;
    String* file;
};

std::array<Fields, 3> fieldsOf(Configuration& c) {
    return {Fields{&c.mailBeeps, &c.runOnMail, &c.mailRunFile}, Fields{&c.newsBeeps, &c.runOnNews, &c.newsRunFile},
            Fields{&c.chatBeeps, &c.runOnChat, &c.chatRunFile}};
}

}  // namespace

int32_t OptionsDialog::run(Window* owner) {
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
        setItemText(kRows[i].file, *fields[i].file);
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
            String path = itemText(row.file);
            if (chooseFileToOpen(this, path, FileFilter(), String())) setItemText(row.file, path);
            return 0;
        }
    }
    return Dialog::onCommand(code, wParam, lParam);
}

void OptionsDialog::onOk() {
    const auto fields = fieldsOf(configuration_);
    for (size_t i = 0; i < 3; ++i) {
        *fields[i].beeps = itemInt(kRows[i].beeps);
        *fields[i].run = isItemChecked(kRows[i].run);
        *fields[i].file = itemText(kRows[i].file);
    }
    configuration_.updateAllAtStart = isItemChecked(kUpdateAllAtStart);
    Dialog::onOk();
}
