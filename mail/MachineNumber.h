#pragma once
// A stable number for this machine, for the boundaries of written messages.

#include <cstdint>

// A 32-bit hash of /etc/machine-id (FNV-1a of its first line); 0 when the
// file cannot be read. Computed once.
int32_t machineNumber();
