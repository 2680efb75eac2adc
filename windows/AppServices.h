#pragma once
// What a window needs of the running program: the configuration and the
// address book it edits, the directories, the fonts, the registry of open
// windows and the main window to notify. The Application implements it;
// tests give windows a small one of their own.
//
// Directories end in "/". Fonts are owned by the program and live as long as
// it does; null means the desktop's own font.

#include "base/MessageLoop.h"
#include "base/String.h"

class AcceptedCertificates;
class AddressBook;
class ChatService;
class Configuration;
class QFont;
class Subject;

class AppServices {
public:
    virtual ~AppServices() = default;

    virtual Configuration& configuration() = 0;
    virtual AddressBook* addressBook() = 0;

    virtual const String& programDirectory() const = 0;
    virtual const String& dataDirectory() const = 0;
    virtual const String& foldersDirectory() const = 0;

    // Every open mailbox and message window attaches here with cookie 1:
    // event 1 = a mailbox wants its window (data: its MailboxAccess),
    // event 2 = the fonts changed (no data).
    virtual Subject& windowRegistry() = 0;

    virtual const QFont* uiFont() const = 0;
    virtual const QFont* fixedFont() const = 0;

    // The main window, to which workers and windows post WM_USER+1..+7.
    virtual MessageLoop* mainLoop() = 0;
    virtual WindowHandle mainWindowHandle() const = 0;

    // Saves Kesto.cfg (with the main window's placement) / Kesto.dir.
    virtual bool saveConfiguration() = 0;
    virtual bool saveAddressBook() = 0;

    // The chat service; null in programs and tests without chat.
    virtual ChatService* chat() = 0;

    // The certificates the user accepted (Kesto.certs), for the question
    // after a refused one; null where none are kept.
    virtual AcceptedCertificates* acceptedCertificates() { return nullptr; }
};
