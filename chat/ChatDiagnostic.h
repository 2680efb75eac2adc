#pragma once
// The chat listener's diagnostic lines on standard output:
// the thread's name padded to 32, the message, the error number.
#include "base/String.h"

void writeChatDiagnostic(const String& threadName, const char* message, int error);
