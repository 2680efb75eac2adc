#pragma once
// The lines of NNTP listings, parsed without any state, so that they can be
// tested and fuzzed alone.

#include <cstdint>
#include "base/String.h"
#include "base/SystemTime.h"

// One XOVER line. Fields the line lacks stay empty or 0.
struct OverviewRecord {
    int32_t number = 0;
    String subject;       // as sent (encoded words not yet decoded)
    String from;
    String date;
    String messageId;
    String references;
    int64_t bytes = 0;
    int32_t lines = 0;
};

// Splits at tabs from the left: number, Subject, From, Date, Message-ID,
// References, bytes; the rest gives the line count (digits up to the first
// non-digit). A field whose tab is missing stays empty and the scan goes on
// with the same text. Leading blanks of each field are dropped.
void parseOverviewLine(std::string_view line, OverviewRecord& record);

// One LIST or NEWGROUPS line: "name number number flag".
struct GroupRecord {
    String name;
    int32_t first = 0;     // the first number as sent (LIST: the last article)
    int32_t second = 0;    // the second number as sent (LIST: the first article)
    bool postingAllowed = false;   // flag 'y' or 'Y'
};

// False when fewer than the four items are there.
bool parseGroupLine(std::string_view line, GroupRecord& record);

// NEWGROUPS arguments: "yymmdd hhmmss" (no zone word).
String newGroupsDateTime(const SystemTime& since);
