#pragma once
// Messages of the chat window.
#include "base/WindowMessages.h"

// A message for the history: wParam = new String (sender name; empty for the
// echo of a sent message), lParam = new String (text); the window frees both.
constexpr uint32_t WM_CHAT_INCOMING = WM_USER + 1;
// The address book was saved: reload the contact names (no parameters).
constexpr uint32_t WM_CHAT_RELOAD_CONTACTS = WM_USER + 2;
// Posted by the window to itself behind incoming messages: what came in
// meanwhile goes into the history in one piece.
constexpr uint32_t WM_CHAT_FLUSH = WM_USER + 3;

// Control, command and resource ids of the chat window.
namespace chatids {
constexpr int kDialog = 505;
constexpr int kMenu = 522;
constexpr int kPopupMenu = 5094;      // submenu 0 "Chat"
constexpr int kIcon = 526;
// The chat's own toolbar images (24 x 22): send, clear. The program's shared
// strip (515) holds other pictures at those places.
constexpr int kToolbarBitmap = 5261;
constexpr int kSendImage = 0, kClearImage = 1;
constexpr int kToolbarImageWidth = 24, kToolbarImageHeight = 22;

constexpr int kParticipants = 1503;
constexpr int kMessage = 1505;
constexpr int kContacts = 1507;
constexpr int kLabelMessage = 1532;
constexpr int kHistory = 1535;
constexpr int kMachine = 1540;
constexpr int kRefreshMachine = 1542;
constexpr int kToolbar = 1550;

constexpr int kSend = 40542;
constexpr int kClear = 1509;
constexpr int kAddParticipant = 1533;
constexpr int kDelete = 40551;
constexpr int kClose = 1506;
}  // namespace chatids
