#pragma once
// The configuration window (dialog 423 "Caselle"): every provider and every
// mailbox, newsgroup and folder of the configuration with its role, created,
// edited and deleted through the item dialogs. It edits the configuration in
// memory (the caller saves it afterwards) and creates, renames and removes
// folder directories on disk.

#include <map>
#include "ui/ListView.h"
#include "ui/Dialog.h"
#include <QToolBar>   // Toolbar keeps a QPointer to it
#include "ui/Toolbar.h"
#include "windows/config/MailboxDialog.h"

class AppServices;
class Configuration;
class ConfigurationWindow;
class Mailbox;
class Provider;

class ConfigurationList : public ListView {
public:
    explicit ConfigurationList(ConfigurationWindow& window) : window_(window) {}
    int compareItems(int column, int rowA, int rowB) override;
private:
    ConfigurationWindow& window_;
};

class ConfigurationWindow : public Dialog {
public:
    explicit ConfigurationWindow(AppServices& app);
    // 1 when closed with the close box or "Chiudi" after a change, else 2.
    int32_t run(Window* owner);
    bool isModified() const { return modified_; }

    enum Command {
        NewProvider = 1218, NewMailbox = 1219, NewNewsgroup = 1222, NewFolder = 40208, Properties = 1220,
        Delete = 1221, SetMainProvider = 40201, SetMainMailProvider = 40214, SetMainNewsProvider = 40215,
        Close = 40206,
    };
    static constexpr int kList = 1223;

    bool onInitDialog() override;
    void onSize(uintptr_t kind, intptr_t lParam, int height) override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    void onOk() override;
    void onClose() override;

    // The row's item (exactly one of the two is set), for sorting and tests.
    struct Item {
        Provider* provider = nullptr;
        Mailbox* mailbox = nullptr;
    };
    Item itemAt(int row) const;
    int rankOf(const Item& item) const;
    ConfigurationList& list() { return list_; }

private:
    int addRow(const Item& item);
    void refreshRow(int row);
    void refreshAll();
    void selectAfterDelete(int row);

    // The flows, in ConfigurationFlows.cpp.
    void properties();
    void providerFlow(Provider* existing);
    void mailboxFlow(Mailbox* existing, MailboxDialog::Kind kind);
    void folderFlow(Mailbox* existing);
    void deleteSelected();
    void setMainProvider(bool mail, bool news);
    void deleteMailbox(int row, Mailbox* mailbox);
    void deleteProvider(int row, Provider* provider);

    AppServices& app_;
    Configuration& configuration_;
    ConfigurationList list_;
    Toolbar toolbar_;
    std::map<uint32_t, Item> items_;   // by row key
    bool modified_ = false;
};
