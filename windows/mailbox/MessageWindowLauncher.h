#pragma once
// How the mailbox window opens message windows: openMessageWindow, or in
// tests a stand-in that plays the message window's loader.

#include "windows/MessageWindowOpener.h"

using MessageWindowLauncher = bool (*)(AppServices& app, const MessageWindowParams& params);

// nullptr restores openMessageWindow.
void setMessageWindowLauncher(MessageWindowLauncher launcher);
bool launchMessageWindow(AppServices& app, const MessageWindowParams& params);
