#pragma once
// The page that printing and the print preview show: the date, sender,
// recipients and subject in a table between two rules, then the text, one
// "<br>" per line. Every value is escaped. The fields are UTF-8; the page
// is ASCII, its other characters written as character references.

#include "base/String.h"

struct PrintFields {
    String date;
    String sender;   // in its header form
    String to;       // the "A" recipients joined by ", "
    String cc;
    String subject;
    String text;     // lines joined by CR LF
};

// The page's lines, each ending in CR LF.
String printPage(const PrintFields& fields);
