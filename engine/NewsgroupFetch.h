#pragma once
// Downloading a provider's newsgroup list: the whole list (LIST) or only the
// groups created since a date (NEWGROUPS), read to its end or until a stop
// is asked for. The names go to the sink in batches, so a window receiving
// them pays one hand-over per batch rather than one per group.

#include <cstdint>
#include <vector>
#include "base/Runnable.h"
#include "base/String.h"
#include "base/SystemTime.h"
#include "config/ServerSettings.h"

class NewsgroupSink {
public:
    enum class Step { Connecting, Requesting, Downloading };
    virtual ~NewsgroupSink() = default;
    virtual void step(Step step) = 0;
    // Names in the order the server sent them.
    virtual void names(std::vector<String>&& batch) = 0;
};

enum class NewsgroupFetchEnd {
    ConnectFailed,   // no connection or log-in
    RequestFailed,   // the server refused the listing
    ReadFailed,      // the listing broke off (a bad line or a dropped connection)
    Stopped,         // a stop was asked for before the end of the listing
    Complete,        // the listing was read to its end
};

struct NewsgroupFetchOptions {
    const SystemTime* since = nullptr;   // null: the whole list
    int batchNames = 4096;               // a batch goes when it holds this many names,
    int batchMs = 20;                    // or when its first name waited this long
};

// The NNTP client is named "NGList". The worker's stop request is polled
// between lines; a server that goes silent is left by the socket's idle
// time-out.
NewsgroupFetchEnd fetchNewsgroups(const ServerSettings& server, const NewsgroupFetchOptions& options,
                                  const Runnable& worker, NewsgroupSink& sink);
