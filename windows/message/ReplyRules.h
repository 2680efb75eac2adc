#pragma once
// The texts a reply or a forward makes of the message it answers: the
// subject prefixes, the quoted lines and the forward header, and the choice
// of the sender identity from the recipients.

#include <vector>
#include "base/String.h"

class Configuration;

// The quote mark each line of an answered text gets.
inline constexpr std::string_view kQuotePrefix = ">>";
// The line that introduces a quote in a reply to all or to the Reply-To.
inline constexpr std::string_view kWroteSuffix = " ha scritto:";

// "Re: " + subject unless it already holds "RE:" or "R:" anywhere (any case).
String replySubject(const String& subject);
// "Fw: " + subject unless it already holds "FW:" or "I:" anywhere (any case).
String forwardSubject(const String& subject);
// Every line of the text (split at CR LF) led by ">>", joined by CR LF.
String quoteLines(const String& text);

struct ForwardedFields {
    String sender;       // already in its header form
    String to;           // the "A" recipients joined by ", "
    String cc;
    String newsgroups;   // only for a forwarded news article
    String date;
    String subject;
};
// The header block of a forward, one line each, ending in the dashed line
// and a CR LF: "--- Messaggio originale ---", "Da: ", "A: " (when not
// empty), "Cc: " (when not empty), "Newsgroup: " (when not empty), "Data: ",
// "Oggetto: ", "---------------------------".
String forwardHeader(const ForwardedFields& fields);

// The alias of the one signature to which exactly one of the recipient
// addresses belongs; "" when none or several do.
String identityFromRecipients(const Configuration& config, const std::vector<String>& addresses);
