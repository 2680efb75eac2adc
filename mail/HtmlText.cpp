/*
 * Turns HTML into plain text by successive passes over one string, and escapes plain text for
 * HTML; in both directions the place of the ampersand pass matters.
 */
#include "mail/HtmlText.h"

String htmlToText(std::string_view html) {
    String text(html);
    text.replaceAll("\r\n", "");
    text.replaceAll("\r", "");
    text.replaceAll("\n", "");
    for (const char* breakTag : {"<p>", "<P>", "<br>", "<BR>", "<div>", "<DIV>"})
        text.replaceAll(breakTag, "\r\n");
    String plain;
    plain.reserve(text.size());
    const std::string& s = text.str();
    size_t pos = 0;
    while (pos < s.size()) {
        size_t open = s.find('<', pos);
        if (open == std::string::npos) {
            plain.append(std::string_view(s).substr(pos));
            break;
        }
        plain.append(std::string_view(s).substr(pos, open - pos));
        size_t close = s.find('>', open + 1);
        if (close == std::string::npos) break;
        pos = close + 1;
    }
    plain.replaceAll("&nbsp;", " ");
    plain.replaceAll("&lt;", "<");
    plain.replaceAll("&gt;", ">");
    // Comes last so that an escaped entity is undone only once: "&amp;lt;" becomes "&lt;", not
    // "<".
    plain.replaceAll("&amp;", "&");
    return plain;
}

String escapeHtml(std::string_view text) {
    String html(text);
    // Must come first, or the ampersands of the entities added below would be escaped again and
    // "<" would end as "&amp;lt;".
    html.replaceAll("&", "&amp;");
    html.replaceAll("<", "&lt;");
    html.replaceAll(">", "&gt;");
    return html;
}
