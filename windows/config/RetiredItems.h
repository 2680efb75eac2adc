#pragma once
// Providers and mailboxes deleted in the configuration window are taken out
// of the configuration but kept allocated until the program ends: the main
// window's check objects may still hold them until they are built again
// from the configuration, and a few records cost less than a dangling
// pointer.

class Mailbox;
class Provider;

void retireItem(Mailbox* mailbox);
void retireItem(Provider* provider);
