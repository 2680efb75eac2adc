/*
 * Words the new-mail notice and sends it over the session bus to the desktop's notification
 * service, giving up quietly when there is no bus.
 */
#include "windows/main/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"

String newMessagesNotice(const String& mailboxName, int32_t count) {
    return mailboxName + ": " + String::fromInt(count).view() + (count == 1 ? " nuovo messaggio" : " nuovi messaggi");
}

void showDesktopNotice(const String& title, const String& text) {
    const QString summary = toQt(title), body = toQt(text);
    gui::invoke([&] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                           "/org/freedesktop/Notifications",
                                                           "org.freedesktop.Notifications", "Notify");
        // Notify expects exactly these types in this order. Id 0 replaces no earlier notice, and
        // timeout -1 leaves the duration to the service.
        call << QString("Kesto") << 0u << QString("kesto") << summary << body << QStringList() << QVariantMap()
             << -1;
        // NoBlock returns without a reply, so a refusal by the service goes unnoticed.
        bus.call(call, QDBus::NoBlock);
    });
}
