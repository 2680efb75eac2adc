#pragma once
// The signatures window (dialog 410 "Firme"): the sender identities with the
// default ones for mail and news. Changes take effect on the configuration
// at once; the caller saves it when the window closes.

#include <map>
#include "ui/Dialog.h"
#include "ui/ListView.h"
#include <QToolBar>   // Toolbar keeps a QPointer to it
#include "ui/Toolbar.h"

class Configuration;
class Signature;

class SignaturesWindow : public Dialog {
public:
    explicit SignaturesWindow(Configuration& configuration);
    int32_t run(Window* owner);
    bool isModified() const { return modified_; }

    enum Command { New = 1113, Properties = 1116, Delete = 1118, SetMailDefault = 1119, SetNewsDefault = 40103,
                   Close = 40101 };
    static constexpr int kList = 1111;

    bool onInitDialog() override;
    void onSize(uintptr_t kind, intptr_t lParam, int height) override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    void onOk() override;
    void onClose() override;

    Signature* signatureAt(int row) const;
    ListView& list() { return list_; }
    // Column 0: the alias and its default role.
    static String aliasText(const Configuration& configuration, const Signature& signature);

private:
    int addRow(Signature* signature);
    void refreshRow(int row);
    void refreshAll();
    void newSignature();
    void editSelected();
    void deleteSelected();

    Configuration& configuration_;
    ListView list_;
    Toolbar toolbar_;
    std::map<uint32_t, Signature*> signatures_;   // by row key
    bool modified_ = false;
};
