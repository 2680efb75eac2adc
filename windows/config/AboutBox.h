#pragma once
// Dialog 501: the program's name, version and date, its maker and rights.
// Its one button is Cancel, so Enter and Esc both close it.

#include "ui/Dialog.h"

class AboutBox : public Dialog {
public:
    void run(Window* owner);
    bool onInitDialog() override;
    static constexpr const char* kReleaseDate = "1 Marzo 2001";
};
