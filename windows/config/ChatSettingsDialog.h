#pragma once
// Dialog 429 "Configurazione del Chat": the chat service and its ports.

#include "ui/Dialog.h"

class Lock;
struct ChatSettings;

class ChatSettingsDialog : public Dialog {
public:
    // `lock`: the configuration's, held while the settings are written.
    ChatSettingsDialog(ChatSettings& settings, Lock& lock) : settings_(settings), lock_(lock) {}
    int32_t run(Window* owner);   // 1 OK (the settings hold the values), 2 Annulla
    bool onInitDialog() override;
    void onOk() override;

    enum Control { Enabled = 1226, ReceivePort = 1224, SendPort = 1225 };

private:
    ChatSettings& settings_;
    Lock& lock_;
};
