/*
 * Keeps one process-wide function pointer in an atomic and sends message window launches through
 * it, falling back to openMessageWindow while it is null.
 */
#include "windows/mailbox/MessageWindowLauncher.h"

#include <atomic>

namespace {
std::atomic<MessageWindowLauncher> launcher{nullptr};
}

void setMessageWindowLauncher(MessageWindowLauncher replacement) { launcher = replacement; }

bool launchMessageWindow(AppServices& app, const MessageWindowParams& params) {
    // Load once, so the pointer tested is the pointer called.
    MessageWindowLauncher chosen = launcher.load();
    return chosen ? chosen(app, params) : openMessageWindow(app, params);
}
