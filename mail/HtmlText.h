#pragma once
// The two conversions between HTML and plain text that messages need.

#include "base/String.h"

// Line breaks dropped, <p>, <br> and <div> (lower or upper case) made CR LF,
// every tag removed (an unclosed '<' cuts the text there), then &nbsp; &lt;
// &gt; &amp; replaced. No other entity is recognised.
String htmlToText(std::string_view html);
// "&", "<", ">" replaced by their entities; line breaks untouched.
String escapeHtml(std::string_view text);
