/*
 * Carries requests from a second start to the running program over a local socket. Arguments
 * become requests in requestsFromArguments(), requestProblem() tells whether they can be sent, and
 * sendToRunningInstance() writes them as lines. InstanceServer collects the bytes, decodes them,
 * answers and then calls the handler once per request. Both sides must compute the same socket
 * path and share the line format and size limit, so encodeRequests() and decodeRequests() have to
 * change together.
 */
#include "app/InstanceChannel.h"

#include "app/MailtoLink.h"
#include "ui/FilePaths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
constexpr size_t kMaxRequestBytes = 64 * 1024;

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The path a file: URL names on this machine: "file:///p", "file://localhost/p",
// "file://<this machine's name>/p" or "file:/p". False for any other text.
bool localPathOfFileUrl(const std::string& url, std::string& path) {
    if (url.size() < 6 || strncasecmp(url.c_str(), "file:", 5) != 0) return false;
    std::string_view rest = std::string_view(url).substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        const std::string host(rest.substr(0, slash));
        // Zeroed, and one byte larger than what gethostname may fill, so the name stays terminated
        // even if it is cut.
        char machine[256] = {};
        ::gethostname(machine, sizeof machine - 1);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0 && strcasecmp(host.c_str(), machine) != 0)
            return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;
    path = percentDecode(rest);
    return true;
}
}  // namespace

std::vector<InstanceRequest> requestsFromArguments(const std::vector<std::string>& args,
                                                   const std::string& currentDirectory) {
    std::vector<InstanceRequest> requests;
    for (const std::string& a : args) {
        if (a.size() >= 7 && strncasecmp(a.c_str(), "mailto:", 7) == 0) {
            requests.push_back({InstanceRequest::Mailto, a});
        } else if (!a.empty()) {
            std::string path = a;
            // A file: URL for another host fails the conversion and is treated as a relative file
            // name. Joining adds a slash only where one is needed: "/home/u" and "a.eml" give
            // "/home/u/a.eml".
            if (!localPathOfFileUrl(a, path) && path[0] != '/') path = currentDirectory + (currentDirectory.empty() || currentDirectory.back() == '/' ? "" : "/") + path;
            requests.push_back({InstanceRequest::Open, path});
        }
    }
    if (requests.empty()) requests.push_back({InstanceRequest::Show, ""});
    return requests;
}

std::string encodeRequests(const std::vector<InstanceRequest>& requests) {
    std::string text;
    for (const InstanceRequest& r : requests) {
        // A line break would split the value into two lines on the wire. requestProblem() reports
        // such a value beforehand; here it is left out.
        if (hasLineBreak(r.value)) continue;
        switch (r.kind) {
        case InstanceRequest::Show: text += "show\n"; break;
        case InstanceRequest::Mailto: text += "mailto\t" + r.value + "\n"; break;
        case InstanceRequest::Open: text += "open\t" + r.value + "\n"; break;
        }
    }
    return text;
}

std::string requestProblem(const std::vector<InstanceRequest>& requests, bool handOver) {
    for (const InstanceRequest& r : requests)
        if (r.value.find('\0') != std::string::npos) return "argomento non valido (contiene un carattere nullo)";
    if (!handOver) return {};
    for (const InstanceRequest& r : requests)
        if (hasLineBreak(r.value)) return "un argomento contiene un a capo e non si puo' passare a Kesto gia' in esecuzione";
    // The 1 is the empty line that sendToRunningInstance() adds. Exactly 65536 bytes still pass,
    // matching the server's own test.
    if (encodeRequests(requests).size() + 1 > kMaxRequestBytes)
        return "la richiesta e' troppo lunga per Kesto gia' in esecuzione (oltre 64 KB)";
    return {};
}

std::vector<InstanceRequest> decodeRequests(const std::string& text) {
    std::vector<InstanceRequest> requests;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;   // a cut last line is dropped
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines of no known form are skipped, including the empty one at the end. An "open" path
        // must be absolute; substr(5) keeps its leading slash.
        if (line == "show") requests.push_back({InstanceRequest::Show, ""});
        else if (line.rfind("mailto\t", 0) == 0) requests.push_back({InstanceRequest::Mailto, line.substr(7)});
        else if (line.rfind("open\t/", 0) == 0) requests.push_back({InstanceRequest::Open, line.substr(5)});
    }
    return requests;
}

std::string instanceSocketPath(const std::string& dataDirectory) {
    return instanceSocketPath(dataDirectory, std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::string instanceSocketPath(const std::string& dataDirectory, const char* runtime, const std::string& fallbackParent) {
    std::string dir;
    if (runtime && runtime[0] == '/') {
        dir = runtime;
    } else {
        // The mkdir result is not needed, since the directory may exist from an earlier start; the
        // checks below decide. lstat does not follow links, so a link in its place is refused.
        dir = fallbackParent + "/kesto-" + std::to_string(::getuid());
        ::mkdir(dir.c_str(), 0700);
        struct stat st;
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
            (st.st_mode & 077) != 0)
            return {};
    }
    // Resolved so that different spellings of one directory, or a link to it, lead to the same
    // socket. If it cannot be resolved, for instance because it does not exist, the text is hashed
    // as given.
    std::string canonical = dataDirectory;
    if (char* real = ::realpath(dataDirectory.c_str(), nullptr)) {
        canonical = real;
        std::free(real);
    }
    // FNV-1a: the same directory always gives the same name.
    uint64_t hash = 1469598103934665603ull;
    // Unsigned, so that bytes above 127 are not sign-extended into the hash.
    for (unsigned char c : canonical) hash = (hash ^ c) * 1099511628211ull;
    // The name takes 7 + 16 + 5 = 28 characters and the terminator.
    char name[40];
    std::snprintf(name, sizeof name, "/kesto-%016llx.sock", static_cast<unsigned long long>(hash));
    return dir + name;
}

bool sendToRunningInstance(const std::string& socketPath, const std::vector<InstanceRequest>& requests, int limitMs) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminator; a longer one fails here instead of being cut to
    // another name.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int fd = -1;
    while (true) {
        // Each attempt gets a new socket. The deadline is tested after a failed connect, so at
        // least one attempt is made even with a limit of 0.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        ::close(fd);
        fd = -1;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // the first copy is still starting
    }
    // The wait for the answer has its own limit on top of the time spent connecting: 2500 ms
    // become 2 s and 500000 microseconds.
    timeval timeout = {limitMs / 1000, (limitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string text = encodeRequests(requests) + "\n";   // an empty line ends them
    size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // error here instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    char answer[8] = {};
    const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
    ::close(fd);
    return n >= 3 && std::strncmp(answer, "ok\n", 3) == 0;
}

InstanceServer::InstanceServer(Handler handler) : handler_(std::move(handler)) {}

InstanceServer::~InstanceServer() {
    // Only closed here; as a child of this object, the server is deleted by QObject.
    if (server_) server_->close();
}

bool InstanceServer::listen(const std::string& socketPath) {
    if (socketPath.empty()) return false;
    ::unlink(socketPath.c_str());
    server_ = new QLocalServer(this);
    // Set before listen(), which applies the access rights when it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(pathToQt(std::string_view(socketPath)))) return false;
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
    return true;
}

void InstanceServer::onConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Shared with the lambda because a request may arrive in pieces: "show\n" waits, and a
        // further "\n" completes it.
        auto buffer = std::make_shared<std::string>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            const QByteArray bytes = socket->readAll();
            if (buffer->size() + static_cast<size_t>(bytes.size()) > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            buffer->append(bytes.constData(), static_cast<size_t>(bytes.size()));
            // An empty line ends what the other start has to say.
            if (buffer->size() < 1 || buffer->back() != '\n' ||
                !(buffer->size() == 1 || (*buffer)[buffer->size() - 2] == '\n'))
                return;
            const std::vector<InstanceRequest> requests = decodeRequests(*buffer);
            buffer->clear();
            // Answered before the handlers run, since these may open windows and take longer than
            // the sender waits.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            for (const InstanceRequest& r : requests) handler_(r);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
