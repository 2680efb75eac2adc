#pragma once
// The control ids of dialog 431, the command ids of menus 432 and 435 and
// the other resource numbers of the message window.

inline constexpr int kMessageDialog = 431;
inline constexpr int kMessageMenu = 432;
inline constexpr int kMessageAccelerators = 433;
inline constexpr int kMessageToolbarBitmap = 434;
inline constexpr int kMessagePopupMenus = 435;
inline constexpr int kMessageIcon = 436;
// The popups of menu 435.
inline constexpr int kAttachmentPopup = 0;
inline constexpr int kRecipientPopup = 1;

// Controls.
inline constexpr int kSenderBox = 1309;        // "Da:"
inline constexpr int kRecipientEntry = 1304;   // "A:"
inline constexpr int kAddToButton = 1303;
inline constexpr int kAddCcButton = 1307;
inline constexpr int kAddBccButton = 1312;
inline constexpr int kRecipientList = 1310;
inline constexpr int kAttachmentList = 1311;
inline constexpr int kSubjectBox = 1305;
inline constexpr int kTextBox = 1308;
inline constexpr int kProviderBox = 1306;
inline constexpr int kKeepCopyBox = 1321;
inline constexpr int kCopyFolderList = 1537;
inline constexpr int kDateBox = 1320;
inline constexpr int kCounterBox = 1327;
inline constexpr int kToolbarId = 1;

// Commands.
inline constexpr int kCmdSend = 40312;
inline constexpr int kCmdSendNow = 40324;
inline constexpr int kCmdSave = 1322;
inline constexpr int kCmdSaveInFolder = 40325;
inline constexpr int kCmdReply = 40320;
inline constexpr int kCmdReplyAll = 40322;
inline constexpr int kCmdForward = 40323;
inline constexpr int kCmdOpenFile = 40307;
inline constexpr int kCmdSaveToFile = 40305;
inline constexpr int kCmdAttach = 40302;
inline constexpr int kCmdOpenAttachment = 40315;
inline constexpr int kCmdOpenAttachmentAsText = 40316;
inline constexpr int kCmdSaveAttachment = 40303;
inline constexpr int kCmdPrintPreview = 40318;
inline constexpr int kCmdPrint = 40317;
inline constexpr int kCmdClose = 40301;
inline constexpr int kCmdDelete = 40308;
inline constexpr int kCmdInsertSignature = 40326;
inline constexpr int kCmdAddSender = 1333;

// Messages from other threads (WM_USER + n).
inline constexpr unsigned kMsgReply = 1026;
inline constexpr unsigned kMsgReplyAll = 1027;
inline constexpr unsigned kMsgForward = 1028;
inline constexpr unsigned kMsgSetFont = 1029;      // wParam: const QFont*
inline constexpr unsigned kMsgSetRecipient = 1030; // wParam: String* (owned by the window)
inline constexpr unsigned kMsgLoadStream = 1031;   // wParam: LineStream*, lParam: size
inline constexpr unsigned kMsgPrefill = 1040;      // wParam: MessageWindowParams* (owned by the window)
inline constexpr unsigned kMsgLoadFile = 1041;     // wParam: String* path (owned by the window)
inline constexpr unsigned kMsgAskToClose = 1042;   // wParam: CloseQuestion* (kept by the window's thread)

// The attachment list's columns.
inline constexpr int kAttachmentSizeColumn = 0;
inline constexpr int kAttachmentNameColumn = 1;
inline constexpr int kAttachmentPathColumn = 2;
