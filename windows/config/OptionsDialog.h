#pragma once
// Dialog 430 "Opzioni": what happens when new mail, news or a chat message
// arrives, and whether every mailbox is updated at start-up.

#include "base/String.h"
#include "ui/Dialog.h"

class Configuration;

class OptionsDialog : public Dialog {
public:
    explicit OptionsDialog(Configuration& configuration) : configuration_(configuration) {}
    int32_t run(Window* owner);   // 1 OK (the configuration holds the values), 2 Annulla

    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    void onOk() override;

    // One row per kind of arrival: beeps, "run a file" box, file, "..." button.
    struct Row {
        int beeps, run, file, browse;
    };
    static constexpr Row kRows[3] = {{1227, 1234, 1230, 1233}, {1228, 1235, 1231, 1237}, {1229, 1236, 1232, 1238}};
    static constexpr int kUpdateAllAtStart = 1242;

private:
    Configuration& configuration_;
    // The files as shown at the start: file names are the file system's
    // bytes, shown (and typed) as UTF-8 text.
    String shownFiles_[3];
};
