#pragma once
// A desktop notification (the desktop's notification service) telling that
// new messages came into a mailbox, shown beside the tray's blinking and the
// question. Without a notification service nothing is shown.

#include <cstdint>
#include "base/String.h"

// "Posta: 3 nuovi messaggi" / "Posta: 1 nuovo messaggio".
String newMessagesNotice(const String& mailboxName, int32_t count);
// Any thread; does not wait for the service's answer.
void showDesktopNotice(const String& title, const String& text);
