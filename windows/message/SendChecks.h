#pragma once
// The checks made before a message is sent: errors stop the sending, a
// message with warnings only is sent when the user confirms.

#include <vector>
#include "base/String.h"
#include "windows/message/MessageDraft.h"

class Configuration;

struct SendCheckResult {
    String text;            // one line per finding, each ending in "\n"
    bool error = false;     // at least one finding is an error
    int firstControl = 0;   // the control of the first finding; 0 when none

    bool passed() const { return text.isEmpty(); }
};

// `candidates`: the entries offered by the recipient entry's list (contact
// aliases for mail, newsgroup mailbox names for news).
SendCheckResult checkBeforeSending(const Configuration& config, const MessageDraft& draft,
                                   const std::vector<String>& candidates);

// What the window does with the result: an error box, or the question
// "Proseguire?" for warnings. True when the sending may go on.
bool confirmSendChecks(uint64_t owner, const SendCheckResult& result);
