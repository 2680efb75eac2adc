#pragma once
// The text of the chat window's "Nome e IP:" box: this machine's host name
// and the address peers reach it at, "Nome macchina sconosciuto" without a
// host name, the name followed by " - IP sconosciuto" without an address.
//
// Many systems map their own host name to a loopback address, which no
// peer can use: an address on the local network is preferred, taken from
// the name's addresses or else from the machine's network interfaces.

#include <vector>
#include "base/String.h"

class ChatResolver;

// hostName "" means the name could not be had; interfaceAddresses are the
// IPv4 addresses of the interfaces that are up.
String localMachineText(const String& hostName, ChatResolver& resolver, const std::vector<String>& interfaceAddresses);
// The same for this machine.
String localMachineText();
