/*
 * Builds the strings that a reply or a forward takes from the message it answers, and picks the
 * sender identity from the recipients. The functions share no state and can be called in any
 * order; each returns a new String and leaves its arguments as they were.
 */
#include "windows/message/ReplyRules.h"

#include "config/Configuration.h"
#include "mail/Address.h"

String replySubject(const String& subject) {
    // The upper-case copy serves only the search; the subject returned keeps its own case.
    String upper = subject;
    upper.upper();
    if (upper.find("RE:") >= 0 || upper.find("R:") >= 0) return subject;
    return "Re: " + subject;
}

String forwardSubject(const String& subject) {
    String upper = subject;
    upper.upper();
    if (upper.find("FW:") >= 0 || upper.find("I:") >= 0) return subject;
    return "Fw: " + subject;
}

String quoteLines(const String& text) {
    String quoted;
    quoted.reserve(text.size() + text.size() / 16 + 4);
    int start = 0;
    for (;;) {
        int end = text.find("\r\n", start);
        // The last line has no CR LF behind it. "a\r\nb" gives ">>a\r\n>>b", "a\r\n" gives
        // ">>a\r\n", and an empty text still gives one ">>".
        if (end < 0) {
            // A text ending in CR LF has no further line after it.
            if (start < text.length() || start == 0) {
                quoted += kQuotePrefix;
                quoted += std::string_view(text.data() + start, static_cast<size_t>(text.length() - start));
            }
            break;
        }
        quoted += kQuotePrefix;
        quoted += std::string_view(text.data() + start, static_cast<size_t>(end - start));
        quoted += "\r\n";
        start = end + 2;
    }
    return quoted;
}

String forwardHeader(const ForwardedFields& f) {
    String h("--- Messaggio originale ---\r\n");
    h += "Da: " + f.sender + "\r\n";
    if (!f.to.isEmpty()) h += "A: " + f.to + "\r\n";
    if (!f.cc.isEmpty()) h += "Cc: " + f.cc + "\r\n";
    if (!f.newsgroups.isEmpty()) h += "Newsgroup: " + f.newsgroups + "\r\n";
    h += "Data: " + f.date + "\r\n";
    h += "Oggetto: " + f.subject + "\r\n";
    h += "---------------------------\r\n";
    return h;
}

String identityFromRecipients(const Configuration& config, const std::vector<String>& addresses) {
    const Signature* found = nullptr;
    int matches = 0;
    for (const String& text : addresses) {
        String address = extractAddress(text.view());
        if (address.isEmpty()) continue;
        if (const Signature* s = config.findSignatureByEmail(address.view())) {
            // Each matching address counts, so two addresses that lead to the same signature also
            // make the choice ambiguous and give "". With exactly one match `found` is set, which
            // the return relies on.
            found = s;
            ++matches;
        }
    }
    return matches == 1 ? found->alias : String();
}
