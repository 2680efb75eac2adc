#pragma once
// The folder's MailboxAccess lives with the other accesses in the engine
// library (it implements the engine's interface); this name is kept for
// readers of the folder store.
#include "engine/FolderAccess.h"
