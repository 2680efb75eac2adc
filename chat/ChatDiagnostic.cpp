/*
 * Prints one line and flushes it, so it also reaches a pipe at once.
 */
#include "chat/ChatDiagnostic.h"

#include <cstdio>

void writeChatDiagnostic(const String& threadName, const char* message, int error) {
    std::printf("%-32s: %s (error %d).\n", threadName.c_str(), message, error);
    std::fflush(stdout);
}
