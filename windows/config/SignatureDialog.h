#pragma once
// Dialog 411 "Firma": one sender identity. On OK the fields are stored into
// the signature; an empty alias or one another signature has is refused.

#include "ui/Dialog.h"

class Configuration;
class Signature;

class SignatureDialog : public Dialog {
public:
    SignatureDialog(Configuration& configuration, Signature& signature);
    int32_t run(Window* owner);   // 1 OK, 2 Annulla
    bool onInitDialog() override;
    void onOk() override;

    enum Control { Alias = 1115, FullName = 1112, Email = 1114, Automatic = 1120, Text = 1121 };

private:
    Configuration& configuration_;
    Signature& signature_;
    String initialAlias_;
};
