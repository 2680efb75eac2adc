#pragma once
// One running program per data directory. The first start holds the data
// directory's lock and listens on a local socket in the user's runtime
// directory; a second start on the same directory finds the lock taken and
// hands its requests (show the main window, a mailto: link, a message file)
// to the running one through that socket instead of starting again.
//
// The wire: one request per line, "show", "mailto\t" + link, "open\t" +
// absolute path, and an empty line after the last; the running program
// answers "ok\n" after reading them all.
// A value never holds a line break (such a request is not sent).

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

struct InstanceRequest {
    enum Kind { Show, Mailto, Open };
    Kind kind = Show;
    std::string value;
};

// What the command line asks for: links and files, or just the window.
// Files are made absolute against `currentDirectory`.
std::vector<InstanceRequest> requestsFromArguments(const std::vector<std::string>& args,
                                                   const std::string& currentDirectory);
std::string encodeRequests(const std::vector<InstanceRequest>& requests);
// Why these requests cannot be carried out as given ("" when they can): a
// value with a NUL (a path cut there would name another file); and, to be
// handed over to a running copy, a value with a line break or more than it
// reads at once (those would be left out or refused on the way).
std::string requestProblem(const std::vector<InstanceRequest>& requests, bool handOver);
std::vector<InstanceRequest> decodeRequests(const std::string& text);

// The socket of a data directory: $XDG_RUNTIME_DIR (else /tmp/kesto-<uid>,
// made owner-only) + "/kesto-" + a hash of the directory + ".sock".
// "" when /tmp/kesto-<uid> is not a directory of this user's that only this
// user may enter: whoever made it could stand in for the running program and
// be handed the links and paths (then no copy hands over).
std::string instanceSocketPath(const std::string& dataDirectory);
// The same with the runtime directory and the parent of the fallback given.
std::string instanceSocketPath(const std::string& dataDirectory, const char* runtimeDirectory,
                               const std::string& fallbackParent);

// The second start's side: connects (retrying while the first one is still
// starting, up to limitMs), sends, waits for the answer. False on failure.
bool sendToRunningInstance(const std::string& socketPath, const std::vector<InstanceRequest>& requests,
                           int limitMs);

// The running program's side, on the GUI thread.
class InstanceServer : public QObject {
public:
    using Handler = std::function<void(const InstanceRequest&)>;
    explicit InstanceServer(Handler handler);
    ~InstanceServer() override;
    // Removes a socket left by a copy that died (the caller holds the lock).
    bool listen(const std::string& socketPath);

private:
    void onConnection();
    Handler handler_;
    QLocalServer* server_ = nullptr;
};
