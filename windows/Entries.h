#pragma once
// The modal windows the main window and the Application open. Each runs on
// the calling thread (the GUI thread's loop) and returns when it closes.

#include "base/String.h"

class AppServices;
class Window;

// Configuration window (all providers, mailboxes, newsgroups, folders).
// True when it ended with OK. `running`, when given, points at the window
// while it is open (nullptr again after).
bool runConfigurationWindow(AppServices& app, Window* owner, Window** running = nullptr);
// Chat settings; true on OK (the caller saves and restarts the chat).
bool runChatSettingsDialog(AppServices& app, Window* owner);
// Options; true on OK (the caller saves).
bool runOptionsDialog(AppServices& app, Window* owner);
void runAboutDialog(AppServices& app, Window* owner);
// Signatures window; true when the signatures changed.
bool runSignaturesWindow(AppServices& app, Window* owner);
void runAddressBookWindow(AppServices& app, Window* owner);
// The contact dialog prefilled with a sender ("Aggiungi mittente in
// rubrica..."): on OK the contact is added and the address book saved.
// True when it was added.
bool addSenderToAddressBook(AppServices& app, Window* owner, const String& name, const String& address);
