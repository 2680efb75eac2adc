/*
 * Edits the chat service's switch and two ports in a modal dialog. The controls are filled from
 * the settings on opening, and OK writes them back under the lock given by the caller.
 */
#include "windows/config/ChatSettingsDialog.h"

#include "base/Lock.h"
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
    // Read before the lock is taken: no hand-over to the GUI thread under it.
    const bool enabled = isItemChecked(Enabled);
    const int32_t receivePort = itemInt(ReceivePort), sendPort = itemInt(SendPort);
    {
        // The three fields change together, so code that holds the same lock cannot see new ports
        // with the old switch.
        LockHolder hold(lock_);
        settings_.enabled = enabled;
        settings_.receivePort = receivePort;
        settings_.sendPort = sendPort;
    }
    Dialog::onOk();
}
