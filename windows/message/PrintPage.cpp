#include "windows/message/PrintPage.h"

#include <QList>
#include <QString>
#include "mail/HtmlText.h"
#include "ui/Utf8Text.h"

namespace {
void line(String& page, std::string_view text) {
    page += text;
    page += "\r\n";
}
// The page's characters beyond ASCII as character references: the page
// travels as the program's own text (Windows-1252) and keeps every one.
String asciiPage(const String& utf8) {
    String page;
    page.reserve(utf8.size());
    for (char32_t c : toQtUtf8(utf8).toUcs4()) {
        if (c < 0x80) page.append(static_cast<char>(c));
        else page += "&#" + String::fromInt(static_cast<int64_t>(c)) + ";";
    }
    return page;
}
}  // namespace

String printPage(const PrintFields& f) {
    String page;
    line(page, "<html>");
    line(page, "<hr>");
    line(page, "<table>");
    line(page, ("<tr><th align=left>Data:</th><td>" + escapeHtml(f.date.view()) + "</td></tr>").view());
    line(page, ("<tr><th align=left>Da:</th><td>" + escapeHtml(f.sender.view()) + "</td></tr>").view());
    // The A cell and row are closed by the next row, which HTML allows.
    line(page, ("<tr><th align=left>A:</th><td>" + escapeHtml(f.to.view()) +
                "<tr><th align=left>CC:</th><td>" + escapeHtml(f.cc.view()).view() + "</td></tr>")
                   .view());
    line(page, ("<tr><th align=left>Oggetto:</th><td>" + escapeHtml(f.subject.view()) + "</td></tr>").view());
    line(page, "</table>");
    line(page, "<hr>");
    int start = 0;
    for (;;) {
        int end = f.text.find("\r\n", start);
        String one = f.text.mid(start, end < 0 ? -1 : end - start);
        if (end >= 0 || !one.isEmpty()) line(page, (escapeHtml(one.view()) + "<br>").view());
        if (end < 0) break;
        start = end + 2;
    }
    line(page, "</html>");
    return asciiPage(page);
}
