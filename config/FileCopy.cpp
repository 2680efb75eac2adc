#include "config/FileCopy.h"

#include "base/FileStream.h"

// The files copied here (a configuration before its upgrade) are small, so
// the copy goes through memory and the shared atomic write.
bool copyFileAtomically(const String& source, const String& target, unsigned permissions) {
    String content;
    return readWholeFile(source, content) && writeFileAtomically(target, content.view(), permissions);
}
