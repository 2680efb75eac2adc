// POP3 against scripted servers: the exact commands, the parsing of STAT and
// LIST, dot-stuffing, the result codes and the error texts.
#include <gtest/gtest.h>

#include <thread>
#include "base/ResultCode.h"
#include "net/Pop3Client.h"
#include "net/ReplyParsing.h"
#include "platform/SystemError.h"
#include "tests/net/Dialogue.h"

using Lines = std::vector<std::string>;

namespace {

// The server is started before setUp() because only then is its port known. traces has to outlive
// the client's use of the sink, which holds a bare pointer to it.
void setUpClient(Pop3Client& client, Dialogue& dialogue, std::vector<std::string>* traces = nullptr) {
    FakeServer* server = dialogue.start();
    client.setUp("test", "127.0.0.1", "anna", "s3cret", server->port());
    if (traces) client.setTraceSink([traces](std::string_view t) { traces->emplace_back(t); });
}

// Reads up to the end of the reply. readLine() returns false at the proper end and on a failure
// alike, and leaves the line empty, so a caller that must tell them apart asks readFailed()
// afterwards.
Lines readAll(Pop3Client& client) {
    Lines lines;
    String line;
    while (client.readLine(line)) lines.push_back(line.str());
    EXPECT_EQ(line.str(), "");
    return lines;
}

}  // namespace

// One whole session: nine replies for nine commands, with login() taking the first two for USER
// and PASS. Since replies are handed out by position, a command added or dropped in the middle
// would shift all those after it.
TEST(Pop3Client, SessionCommandsAndMessageLines) {
    Dialogue d;
    d.greeting = "+OK POP3 ready\r\n";
    d.replies = {"+OK\r\n", "+OK logged in\r\n", "+OK 3 4500\r\n", "+OK 7 1200\r\n",
                 "+OK top\r\nSubject: hi\r\nFrom: a@b\r\n\r\n.\r\n",
                 "+OK 120 octets\r\nSubject: hi\r\n\r\n..\r\n...two\r\n.x\r\n\r\nend\r\n.\r\n",
                 "+OK deleted\r\n", "+OK\r\n", "+OK bye\r\n"};
    std::vector<std::string> traces;
    Pop3Client client;
    setUpClient(client, d, &traces);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.login(), 0);
    ASSERT_EQ(client.stat(), 0);
    EXPECT_EQ(client.messageCount(), 3u);
    EXPECT_EQ(client.totalSize(), 4500u);
    uint32_t size = 0;
    ASSERT_EQ(client.messageSize(7, size), 0);
    EXPECT_EQ(size, 1200u);

    ASSERT_EQ(client.top(5, 0), 0);
    EXPECT_FALSE(client.atEnd());
    // TOP with 0 lines gives the header and the blank line behind it. The blank line is part of
    // the text, the closing "." is not.
    EXPECT_EQ(readAll(client), (Lines{"Subject: hi", "From: a@b", ""}));
    EXPECT_FALSE(client.multiLineMode());
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(client.atEnd());
    // Starts with a value so that the check below shows the failed read emptying it.
    String after("x");
    EXPECT_FALSE(client.readLine(after)) << "past the end nothing is read (the next reply stays)";
    EXPECT_EQ(after.str(), "");

    ASSERT_EQ(client.retrieve(2), 0);
    // One leading dot is taken off, whether or not it was doubled: ".." becomes ".", "...two"
    // becomes "..two" and ".x" becomes "x".
    EXPECT_EQ(readAll(client), (Lines{"Subject: hi", "", ".", "..two", "x", "", "end"}));

    EXPECT_EQ(client.remove(2), 0);
    EXPECT_EQ(client.noop(), 0);
    EXPECT_EQ(client.quit(), 0);
    EXPECT_EQ(d.finish(), (Lines{"USER anna", "PASS s3cret", "STAT", "LIST 7", "TOP 5 0", "RETR 2", "DELE 2",
                                 "NOOP", "QUIT"}));
    // PASS carries the password to the server, as the list above shows, but the traces must not
    // repeat it.
    for (const std::string& t : traces) EXPECT_EQ(t.find("s3cret"), std::string::npos) << t;
    EXPECT_NE(std::find(traces.begin(), traces.end(), "Messages: 3 - Total size: 4500"), traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "Message: 7 - size: 1200"), traces.end());
}

// The same reply is given to STAT and to LIST, as both expect two numbers after +OK. From "+OK 3
// 4500" STAT takes 3 and 4500, while LIST takes 4500 as the size and does not mind that 3 is not
// the message asked for. Only -ERR gives 1; a reply that is neither +OK nor -ERR, such as the
// lower-case "+ok", gives 2 like one with unusable numbers.
TEST(Pop3Client, StatAndListReplies) {
    struct Case {
        const char* reply;
        int32_t stat;       // result of stat
        uint32_t count, total;
        int32_t list;       // result of LIST with the same reply
        uint32_t size;
    };
    const Case cases[] = {
        {"+OK 3 4500", 0, 3, 4500, 0, 4500},
        {"+OK  12   99 extra words", 0, 12, 99, 0, 99},
        {"+OK 7", 2, 0, 0, 2, 0},
        {"+OK", 2, 0, 0, 2, 0},
        {"+OK x 5", 2, 0, 0, 2, 0},
        {"+OK 99999999999 5", 2, 0, 0, 2, 0},     // beyond 32 bits: not a count
        // A maildrop (or message) over 4 GB: the size is held at the largest value.
        {"+OK 3 5000000000", 0, 3, UINT32_MAX, 0, UINT32_MAX},
        {"+OK -3 5", 2, 0, 0, 2, 0},
        {"-ERR no", 1, 0, 0, 1, 0},
        {"+ok 3 4500", 2, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Dialogue d;
        d.greeting = "+OK\r\n";
        // Two copies, one for each of the two commands below.
        d.replies = {std::string(c.reply) + "\r\n", std::string(c.reply) + "\r\n"};
        Pop3Client client;
        setUpClient(client, d);
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.stat(), c.stat);
        if (c.stat == 0) {
            EXPECT_EQ(client.messageCount(), c.count);
            EXPECT_EQ(client.totalSize(), c.total);
        }
        uint32_t size = 0;
        EXPECT_EQ(client.messageSize(1, size), c.list);
        if (c.list == 0) { EXPECT_EQ(size, c.size); }
        // Only a refusal is checked for its text, which is the server's whole line after "Server:
        // ".
        if (c.stat == 1) { EXPECT_EQ(client.errorText().str(), std::string("Server: ") + c.reply); }
        client.abort();
    }
}

// Listing lines are read more strictly than the STAT reply: no blank in front, a number of at
// least 1, and nothing attached to either number. Further words are allowed after a blank, so "3
// 250 (seen) more" passes and "1 100x" does not.
TEST(Pop3Client, ScanListingLines) {
    struct Case {
        const char* line;
        bool ok;
        uint32_t number, size;
    };
    const Case cases[] = {
        {"1 100", true, 1, 100},
        {"12\t99", true, 12, 99},
        {"3  250 (seen) more", true, 3, 250},
        {"4 5000000000", true, 4, UINT32_MAX},   // over 4 GB: held at the largest size
        {"0 100", false, 0, 0},
        {" 1 100", false, 0, 0},
        {"1", false, 0, 0},
        {"1 ", false, 0, 0},
        {"1 x", false, 0, 0},
        {"1 100x", false, 0, 0},
        {"1x 100", false, 0, 0},
        {"-1 100", false, 0, 0},
        {"99999999999 1", false, 0, 0},
        {"+OK 1 100", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No accepted line contains a 7, so a value the parser failed to write would show up
        // below.
        uint32_t number = 7, size = 7;
        EXPECT_EQ(parseScanLine(c.line, number, size), c.ok);
        if (c.ok) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST(Pop3Client, RefusalsAndTheirTexts) {
    {   // greeting refused: 1, closed, the greeting as the text
        Dialogue d;
        d.greeting = "-ERR too busy\r\n";
        Pop3Client client;
        setUpClient(client, d);
        EXPECT_EQ(client.connect(), kResultNegative);
        EXPECT_EQ(client.errorText().str(), "Server: -ERR too busy");
        // A refused greeting ends the connection at once, unlike a refused password further down.
        EXPECT_FALSE(client.socket().isOpen());
    }
    {   // USER refused: 1; PASS refused: 2, the connection stays
        Dialogue d;
        d.greeting = "+OK\r\n";
        // One reply is enough, because login() stops at the refused USER and returns 1.
        d.replies = {"-ERR unknown\r\n"};
        Pop3Client client;
        setUpClient(client, d);
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.login(), kResultNegative);
    }
    {
        Dialogue d;
        d.greeting = "+OK\r\n";
        // USER is accepted and PASS refused, which gives 2. The third reply is for the QUIT that
        // proves the connection still works.
        d.replies = {"+OK\r\n", "-ERR [AUTH] Authentication failed.\r\n", "+OK bye\r\n"};
        Pop3Client client;
        setUpClient(client, d);
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.login(), kResultBadReply);
        EXPECT_EQ(client.errorText().str(), "Server: -ERR [AUTH] Authentication failed.");
        EXPECT_TRUE(client.isAlive());
        EXPECT_EQ(client.quit(), 0);
    }
    {   // NOOP: only a '+' is positive
        for (const char* reply : {"+OK\r\n", "-ERR\r\n", "OK\r\n"}) {
            Dialogue d;
            d.greeting = "+OK\r\n";
            d.replies = {reply};
            Pop3Client client;
            setUpClient(client, d);
            ASSERT_EQ(client.connect(), 0);
            // NOOP knows only 0 and 1: "OK" without its plus counts as a refusal here, not as a
            // bad reply.
            EXPECT_EQ(client.noop(), reply[0] == '+' ? 0 : 1) << reply;
        }
    }
}

TEST(Pop3Client, SocketFailuresGiveTheSystemText) {
    // The block below starts a server to get a port, gives it one connection and destroys it. With
    // nobody listening there any more, the next connect is refused.
    int port;
    { FakeServer gone([](FakeConnection&) {}); port = gone.port(); Socket s; s.create(); s.port = static_cast<uint16_t>(port); s.connect("127.0.0.1"); }
    Pop3Client refused;
    refused.setUp("t", "127.0.0.1", "u", "p", port);
    EXPECT_EQ(refused.connect(), ECONNREFUSED);
    EXPECT_EQ(refused.errorText().str(), systemErrorText(ECONNREFUSED).str());

    Pop3Client unknown;
    // The .invalid domain is reserved and never resolves. A failed look-up is reported as EINVAL,
    // with a text of its own.
    unknown.setUp("t", "no-such-host.invalid", "u", "p", 110);
    EXPECT_EQ(unknown.connect(), EINVAL);
    EXPECT_FALSE(unknown.errorText().isEmpty());
    EXPECT_NE(unknown.errorText().str().rfind("Server: ", 0), 0u) << "the resolver's text, not a server line";

    // The server vanishes: the text says so instead of showing an empty line.
    Dialogue d;
    d.greeting = "+OK\r\n";
    // An empty reply takes the STAT command and sends nothing; then the script is over and the
    // connection closes.
    d.replies = {""};
    Pop3Client closed;
    setUpClient(closed, d);
    ASSERT_EQ(closed.connect(), 0);
    // The lost connection comes back as a negative result, not as an errno value. Only the text
    // tells it from a refusal by the server.
    EXPECT_EQ(closed.stat(), kResultNegative);
    EXPECT_EQ(closed.errorText().str(), systemErrorText(ECONNRESET).str());
}

TEST(Pop3Client, ConnectionDroppedInTheMiddleOfAMessage) {
    Dialogue d;
    d.greeting = "+OK\r\n";
    // The message breaks off inside a line and has no closing "." line.
    d.replies = {"+OK\r\nSubject: cut\r\n\r\nfirst line\r\nhalf a li"};
    Pop3Client client;
    setUpClient(client, d);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.retrieve(1), 0);
    String line;
    // Three whole lines can be read: the subject, the blank line and "first line". The half line
    // after them is not handed out as text; that call fails instead.
    ASSERT_TRUE(client.readLine(line));
    ASSERT_TRUE(client.readLine(line));
    ASSERT_TRUE(client.readLine(line));
    EXPECT_EQ(line.str(), "first line");
    EXPECT_FALSE(client.readLine(line));
    EXPECT_TRUE(client.readFailed()) << "a cut message must not pass for a whole one";
    EXPECT_NE(client.lastError(), 0);
    EXPECT_EQ(client.errorText().str(), systemErrorText(ECONNRESET).str());

    // Cut right after a whole line, read the way the mailbox worker reads
    // (atEnd, then readLine): the end of the data is not the end of the message.
    Dialogue cut;
    cut.greeting = "+OK\r\n";
    cut.replies = {"+OK\r\nSubject: cut\r\n\r\nfirst line\r\n"};
    Pop3Client reader;
    setUpClient(reader, cut);
    ASSERT_EQ(reader.connect(), 0);
    ASSERT_EQ(reader.retrieve(1), 0);
    // Waiting for the server first makes the order certain: all data and the close have happened
    // before the first atEnd(), so it meets a connection with nothing more to come.
    cut.finish();   // every byte is waiting, the server has closed
    Lines got;
    while (!reader.atEnd() && reader.readLine(line)) got.push_back(line.str());
    // The whole lines are all delivered before the failure, and the loop may end through either of
    // its two conditions. That is why readFailed() has to be asked after it.
    EXPECT_EQ(got, (Lines{"Subject: cut", "", "first line"}));
    EXPECT_TRUE(reader.readFailed()) << "a cut message must not pass for a whole one";
}

TEST(Pop3Client, SilentServerTimesOutAndAbortEndsAReadAtOnce) {
    {
        Dialogue d;
        d.greeting = "+OK\r\n";
        // Without replies the script goes straight to reading until the client closes, so STAT is
        // received but never answered.
        d.closeAtEnd = false;
        Pop3Client client;
        setUpClient(client, d);
        // The second value limits the wait for a reply to 150 ms and keeps the test short; the
        // time for connecting stays at its default.
        client.setTimeouts(Socket::kDefaultConnectTimeoutMs, 150);
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.stat(), ETIMEDOUT);
        EXPECT_EQ(client.errorText().str(), systemErrorText(ETIMEDOUT).str());
        // Closes the client's side, which is what the server's thread is waiting for before it can
        // end.
        client.abort();
    }
    {
        Dialogue d;
        d.greeting = "+OK\r\n";
        d.replies = {"+OK here it comes\r\nSubject: slow\r\n"};   // and then nothing
        d.closeAtEnd = false;
        Pop3Client client;
        setUpClient(client, d);
        ASSERT_EQ(client.connect(), 0);
        ASSERT_EQ(client.retrieve(1), 0);
        // Aborts from a second thread while this one is blocked in readLine(). The 100 ms give the
        // reading thread time to take the one line there is and to wait for the next.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            client.abort();
        });
        String line;
        ASSERT_TRUE(client.readLine(line));
        EXPECT_FALSE(client.readLine(line));   // blocked until the abort
        // The join comes before the state is checked, because abort() may still be running on the
        // other thread. It also keeps the client alive until that thread has finished with it.
        stopper.join();
        // An abort counts as a failed read, so a message cut off this way is not taken for a whole
        // one.
        EXPECT_TRUE(client.readFailed());
        EXPECT_FALSE(client.isAlive());
    }
}
