/*
 * Settles a carriage return still held back when the data ends.
 */
#include "base/LineScanner.h"

bool LineScanner::finish(String& line) {
    if (!pendingCr_) return true;
    pendingCr_ = false;
    if (line.size() >= limit_) return false;
    line.append('\r');
    return true;
}
