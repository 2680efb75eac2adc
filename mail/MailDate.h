#pragma once
// The date text of a "Date: " header, written from and read into local time.

#include "base/String.h"
#include "base/SystemTime.h"

// "Thu, 01 Mar 2001 14:05:09 +0100": the zone is the local offset from UT at
// that moment, daylight saving included; "GMT" when the C library cannot tell.
String formatMailDate(const SystemTime& local);

// Reads the three layouts met in mail ("Thu, 01 Mar 2001 14:05:09 +0100",
// "01 Mar 2001 14:05:09 +0100", "Thu Mar 01 14:05:09 +0100 2001") and converts
// the time to local time. An unknown day name gives day of week 7, an unknown
// month 13, a missing or non-numeric number 0; a zone name counts as UT.
SystemTime parseMailDate(std::string_view text);
