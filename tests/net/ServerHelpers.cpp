/*
 * Prepares mailboxes on the real mail servers and reads them back through Pop3Client, with
 * accounts, hosts and ports taken from TestServers. Messages go in as files in the Maildir, while
 * clearing a mailbox takes a full POP3 session. A failed ASSERT in a void helper leaves only that
 * helper, so the calling test carries on.
 */
#include "tests/net/ServerHelpers.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/support/TestServers.h"

// "popuser" looks up POPUSER_PASS and POPUSER_MAILDIR. The cast matters because toupper is
// undefined for negative char values.
MailUser MailUser::named(const std::string& name) {
    const TestServers& servers = TestServers::get();
    std::string upper;
    for (char c : name) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return MailUser{name, servers.value(upper + "_PASS"), servers.value(upper + "_MAILDIR")};
}

// The counter separates calls within one clock tick, the process id separates parallel runs.
std::string uniqueTag() {
    static std::atomic<int> sequence{0};
    return std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "." +
           std::to_string(getpid()) + "." + std::to_string(++sequence);
}

// Writes under tmp and then renames into new, so the server does not pick up a half-written
// message. The inner block closes the stream before the rename.
void dropIntoMaildir(const MailUser& user, const Lines& lines) {
    std::string name = uniqueTag() + ".kesto";
    std::string tmp = user.maildir + "/tmp/" + name;
    {
        std::ofstream out(tmp, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
        ASSERT_TRUE(out.good()) << tmp;
    }
    int uid = std::stoi(TestServers::get().value("MAIL_UID"));
    // Only root can give the file to the mail user; the same number serves as group id.
    if (geteuid() == 0) { ASSERT_EQ(chown(tmp.c_str(), uid, uid), 0); }
    ASSERT_EQ(rename(tmp.c_str(), (user.maildir + "/new/" + name).c_str()), 0);
}

bool popLogin(Pop3Client& client, const MailUser& user) {
    const TestServers& servers = TestServers::get();
    client.setUp("pop", String(servers.value("POP3_HOST")), String(user.name), String(user.password),
                 servers.port("POP3_PORT"));
    int32_t rc = client.connect();
    EXPECT_EQ(rc, 0) << client.errorText().str();
    if (rc != 0) return false;
    rc = client.login();
    EXPECT_EQ(rc, 0) << client.errorText().str();
    return rc == 0;
}

void emptyMailbox(const MailUser& user) {
    Pop3Client client;
    if (!popLogin(client, user)) return;
    ASSERT_EQ(client.stat(), 0);
    // Numbers stay fixed until QUIT, which commits the deletions, so counting upwards skips
    // nothing.
    for (uint32_t n = 1; n <= client.messageCount(); ++n) ASSERT_EQ(client.remove(static_cast<int32_t>(n)), 0);
    ASSERT_EQ(client.quit(), 0);
}

Lines readResponse(LineStream& stream) {
    Lines lines;
    String line;
    while (stream.readLine(line)) lines.push_back(line.str());
    return lines;
}
