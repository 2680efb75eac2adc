#pragma once
// Platform error numbers (errno values) and their texts.
#include <cerrno>
#include "base/String.h"

constexpr int ERROR_FILE_NOT_FOUND_CODE = ENOENT;
constexpr int ERROR_NO_MORE_FILES_CODE = ENOENT;
constexpr int ERROR_INVALID_ARGUMENT_CODE = EINVAL;   // the "invalid argument" of a failed lookup
constexpr int ERROR_TIMEOUT_CODE = ETIMEDOUT;
constexpr int STILL_ACTIVE_CODE = 259;

// The system's text for an error number in the user's locale; "Errore n. " +
// number when the system has none.
String systemErrorText(int error);
