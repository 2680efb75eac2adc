#include "windows/config/ChatSettingsDialog.h"

#include "config/ChatSettings.h"

int32_t ChatSettingsDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, 429) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool ChatSettingsDialog::onInitDialog() {
    checkItem(Enabled, settings_.enabled);
    setItemInt(ReceivePort, settings_.receivePort);
    setItemInt(SendPort, settings_.sendPort);
    return true;
}

void ChatSettingsDialog::onOk() {
    settings_.enabled = isItemChecked(Enabled);
    settings_.receivePort = itemInt(ReceivePort);
    settings_.sendPort = itemInt(SendPort);
    Dialog::onOk();
}
