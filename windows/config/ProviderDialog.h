#pragma once
// Dialog 421 "Provider": a provider's name and its POP3, SMTP and NNTP
// servers. On OK the caller copies values() into the provider. The
// provider's newsgroup-list file follows the name: it is moved when "..."
// opens the list under a new name, and at OK.

#include "config/Provider.h"
#include "ui/Dialog.h"

class Configuration;

class ProviderDialog : public Dialog {
public:
    // provider null: a new one.
    ProviderDialog(Configuration& configuration, const Provider* provider, const String& dataDirectory);
    int32_t run(Window* owner);   // 1 OK, 2 Annulla

    struct Values {
        String name;
        ServerSettings pop3, smtp, nntp;
    };
    const Values& values() const { return values_; }
    // Copies the values into the provider (its name, and for each server what the dialog edits).
    void store(Provider& provider) const;

    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    void onOk() override;

    enum Control {
        Name = 1207,
        PopActive = 1202, PopHost = 1201, PopPort = 1208,
        SmtpActive = 1213, SmtpHost = 1206, SmtpPort = 1211,
        SmtpAuth = 1223, SmtpUser = 1221, SmtpPassword = 1222,
        NewsActive = 1217, NewsHost = 1215, NewsPort = 1216,
        NewsAuth = 1219, NewsUser = 1218, NewsPassword = 1220,
        NewsList = 1231,
    };

private:
    void applyEnabling();
    ServerSettings newsFields() const;
    // Moves the list file to the path of the name now typed, when it differs.
    void followName();

    Configuration& configuration_;
    const Provider* provider_;
    String dataDirectory_;
    String initialName_;
    String listPath_;
    Values values_;
};
