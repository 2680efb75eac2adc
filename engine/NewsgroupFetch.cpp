/*
 * Runs one listing over a connection of its own and hands the names on in batches. Once names are
 * being read, a stop, a failure and the normal end each flush the pending batch first, so the sink
 * has the names read so far before the result is returned.
 */
#include "engine/NewsgroupFetch.h"

#include <chrono>
#include "net/NntpClient.h"

NewsgroupFetchEnd fetchNewsgroups(const ServerSettings& server, const NewsgroupFetchOptions& options,
                                  const Runnable& worker, NewsgroupSink& sink) {
    sink.step(NewsgroupSink::Step::Connecting);
    NntpClient client;
    client.setUp("NGList", server.host, server.port, server.authenticate, server.user, server.password);
    client.setPrintTrace(false);
    if (client.connect() != 0) return NewsgroupFetchEnd::ConnectFailed;
    if (worker.isStopRequested()) return NewsgroupFetchEnd::Stopped;
    sink.step(NewsgroupSink::Step::Requesting);
    if (client.listGroups(options.since) != 0) return NewsgroupFetchEnd::RequestFailed;
    sink.step(NewsgroupSink::Step::Downloading);

    using Clock = std::chrono::steady_clock;
    std::vector<String> batch;
    Clock::time_point batchStart;
    auto send = [&] {
        if (batch.empty()) return;
        sink.names(std::move(batch));
        // The sink may leave the vector in any state; the next batch's start time is taken only
        // when it is empty.
        batch.clear();
    };
    GroupRecord record;
    for (;;) {
        if (worker.isStopRequested()) {
            send();
            return NewsgroupFetchEnd::Stopped;
        }
        bool done = false;
        if (client.nextGroup(record, done) != 0) {
            send();
            return NewsgroupFetchEnd::ReadFailed;
        }
        if (done) break;
        if (batch.empty()) batchStart = Clock::now();
        batch.push_back(std::move(record.name));
        record.name = String();
        // The age is tested only when a name arrives, so a silent server can hold a part batch
        // beyond batchMs.
        if (static_cast<int>(batch.size()) >= options.batchNames ||
            Clock::now() - batchStart >= std::chrono::milliseconds(options.batchMs))
            send();
    }
    send();
    client.quit();
    return NewsgroupFetchEnd::Complete;
}
