#pragma once
// The engine's own mailbox on the real POP3 server (Dovecot): its Maildir is
// filled directly, so that each test starts from a known mailbox.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "engine/Pop3Access.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/support/TestServers.h"

class EngineMaildir {
public:
    explicit EngineMaildir(const std::string& user = "engineuser") : user_(user) {
        const TestServers& servers = TestServers::get();
        std::string upper;
        for (char c : user) upper += static_cast<char>(toupper(c));
        root_ = servers.value(upper + "_MAILDIR");
        password_ = servers.value(upper + "_PASS");
        uid_ = std::stoi(servers.value("MAIL_UID"));
        host_ = servers.value("POP3_HOST");
        port_ = servers.port("POP3_PORT");
    }

    // Removes every message and Dovecot's own index files.
    void clear() {
        clearMessages();
        removeFilesIn(root_, "dovecot");
    }
    // Removes every message but keeps Dovecot's list of the numbers it gave
    // them, so messages added next get new numbers. For a test whose last
    // session may still be ending in the server (its client killed after a
    // QUIT): that session expunges by number, and with the list gone it
    // would number the new messages afresh and expunge those.
    void clearMessages() {
        for (const char* sub : {"cur", "new", "tmp"}) removeFilesIn(root_ + "/" + sub, "");
    }
    // Adds a message; messages are numbered by the server in the order added.
    void add(const std::string& content) {
        ++sequence_;
        char name[64];
        snprintf(name, sizeof name, "%010d.M%06dP1.kesto:2,", 1700000000 + sequence_, sequence_);
        std::string tmp = root_ + "/tmp/" + name;
        writeFile(tmp, content);
        if (::chown(tmp.c_str(), uid_, uid_) != 0) return;
        ::rename(tmp.c_str(), (root_ + "/cur/" + name).c_str());
    }

    void setUp(Pop3Access& access) const {
        access.setUp("Posta", String(host_), String(user_), String(password_), port_);
    }
    const std::string& root() const { return root_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

private:
    static void removeFilesIn(const std::string& dir, const std::string& prefix) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) return;
        while (struct dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name.rfind(prefix, 0) != 0) continue;
            std::string path = dir + "/" + name;
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
        }
        ::closedir(d);
    }

    std::string user_, root_, password_, host_;
    int port_ = 0;
    int uid_ = 0;
    int sequence_ = 0;
};
