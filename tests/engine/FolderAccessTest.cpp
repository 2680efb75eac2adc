// The folder's MailboxAccess: connecting, the line budget of fetchHeaders,
// the snapshot listing, error texts; and writers racing for new files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <set>
#include <thread>
#include "base/ResultCode.h"
#include "base/FileStream.h"
#include "engine/FolderAccess.h"
#include "engine/FolderHeaderReader.h"
#include "mail/FolderWriter.h"
#include "mail/Message.h"
#include "platform/SystemError.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/support/LineCases.h"
#include "tests/support/NoFileOverride.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// Drains the current message through nextLine. The loop ends the same way at the end of the
// message and on a failed read, so a caller that needs to tell them apart checks readFailed
// afterwards.
Lines readAll(FolderAccess& access) {
    Lines lines;
    String line;
    while (access.nextLine(line)) lines.push_back(line.str());
    return lines;
}

TEST(FolderAccess, ConnectCreatesAMissingFolderAndListsAnEmptyOne) {
    TempDir dir;
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "Nuova", false);
    EXPECT_FALSE(access.isConnected());
    // Asking for the count is allowed before connect, and gives 0 just as an empty folder does.
    EXPECT_EQ(access.messageCount(), 0);
    EXPECT_EQ(access.connect(), 0);
    EXPECT_TRUE(access.isConnected());
    EXPECT_EQ(access.messageCount(), 0);
    EXPECT_TRUE(fileExists(dir.file("Nuova")));
    EXPECT_EQ(access.disconnect(), 0);
    EXPECT_EQ(access.connect(), 0);   // existing and empty
    // Number 1 is already past the end of an empty listing. The call fails with the general
    // negative result, and the reason is left in errorText as the system's own text for ENOENT.
    EXPECT_EQ(access.fetchHeaders(1, 0), kResultNegative);
    EXPECT_EQ(access.errorText(), systemErrorText(ENOENT));
}

TEST(FolderAccess, LineBudgetsOfFetchHeaders) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    // The last piece has no line break after it, so a full read has to hand it over as a line of
    // its own. That makes eight lines: two headers, the empty line after them and five of body.
    writeFile(dir.file("F/1.eml"), crlf({"Subject: a", "From: b", "", "uno", "", "due", "tre"}) + "senza fine riga");
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    ASSERT_EQ(access.connect(), 0);
    struct Case {
        // The budget given to fetchHeaders. The expected rows fit a count of non-empty lines: 3
        // covers Subject, From and "uno", while 4 passes over the second empty line and ends after
        // "due". With 0 the header section still comes whole, and -1 sets no limit.
        int32_t lines;
        Lines expected;
    } cases[] = {
        {0, {"Subject: a", "From: b", ""}},
        {3, {"Subject: a", "From: b", "", "uno"}},   // header lines count too
        {4, {"Subject: a", "From: b", "", "uno", "", "due"}},
        {-1, {"Subject: a", "From: b", "", "uno", "", "due", "tre", "senza fine riga"}},
    };
    // The cases share one connection, so each fetchHeaders must start the file from its beginning
    // although the case before read it to its end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(access.fetchHeaders(1, c.lines), 0);
        EXPECT_EQ(readAll(access), c.expected);
        EXPECT_FALSE(access.readFailed());
        String line;
        EXPECT_FALSE(access.readLine(line));   // and it stays at its end
        EXPECT_TRUE(access.atEnd());
    }
    // retrieve is to give the same eight lines as a budget of -1.
    EXPECT_EQ(access.retrieve(1), 0);
    EXPECT_EQ(readAll(access).size(), 8u);
}

TEST(FolderAccess, KeepsTheLineRule) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    for (const LineCase& c : lineCases()) {
        // Only the first 40 bytes go into the trace, which keeps a failure readable when a case
        // holds a very long line.
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
        // The same file is rewritten for each case while the folder is disconnected, so every
        // connect lists the content about to be checked.
        writeFile(dir.file("F/1.eml"), c.bytes);
        ASSERT_EQ(access.connect(), 0);
        ASSERT_EQ(access.retrieve(1), 0);
        EXPECT_EQ(readEveryLine(access), c.lines);
        EXPECT_FALSE(access.readFailed());
        access.disconnect();
    }
}

TEST(FolderAccess, TheListingIsASnapshotUntilTheNextConnect) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    // Names chosen to tell numeric order from text order. Listed downwards by number they are 10,
    // 7, 3; as text they would be 7, 3, 10. They are also created in neither order.
    for (const char* name : {"3.eml", "10.eml", "7.eml"}) writeFile(dir.file(std::string("F/") + name), kPlain);
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", false);
    ASSERT_EQ(access.connect(), 0);
    EXPECT_EQ(access.messageName(1), "10.eml");
    EXPECT_EQ(access.messagePath(3), String(dir.file("F/3.eml")));
    // Message 2 is 7.eml. Its file goes, but its place in the listing stays, so 3.eml keeps number
    // 3 and the count remains 3.
    ASSERT_EQ(access.remove(2), 0);
    EXPECT_EQ(access.messageCount(), 3);
    Message message;
    int32_t number = 0;
    bool done = false;
    EXPECT_EQ(access.nextHeader(2, message, number, done), kResultNegative);   // deleted since the listing
    EXPECT_EQ(access.nextHeader(3, message, number, done), 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(message.subject, "Primo");
    EXPECT_FALSE(done);
    // Asking one past the last message is the normal end of a listing: the result is 0 and done is
    // set. A caller must therefore look at done before using the message.
    EXPECT_EQ(access.nextHeader(4, message, number, done), 0);
    EXPECT_TRUE(done);
    access.disconnect();
    // disconnect drops the listing, so a number that was valid a moment ago now gives an empty
    // path.
    EXPECT_EQ(access.messagePath(1), "");
    ASSERT_EQ(access.connect(), 0);
    EXPECT_EQ(access.messageCount(), 2);
}

// The listing is read ahead by several threads, a few hundred files at a
// time: it still comes in the folder's order, a file left out moves the
// rest up by one, and a call out of order starts again where it asks.
TEST(FolderAccess, TheReadAheadKeepsTheListingsOrderPastItsWindow) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    // More than two full windows, so the read-ahead has to make room and go on several times
    // before the listing ends.
    const int files = static_cast<int>(FolderHeaderReader::kAhead) * 2 + 50;
    for (int n = 1; n <= files; ++n)
        writeFile(dir.file("F/" + std::to_string(n) + ".eml"), "Subject: " + std::to_string(n) + "\r\n\r\ntesto\r\n");
    // Lies in the second window, so the skip happens after the read-ahead has already moved on
    // from its first files.
    const int unreadable = static_cast<int>(FolderHeaderReader::kAhead) + 7;
    ::chmod(dir.file("F/" + std::to_string(unreadable) + ".eml").c_str(), 0);
    // Mode 0 alone does not stop a process running as root from opening the file; the skip
    // expected below needs that right to be gone.
    NoFileOverride asTheUser;   // the reading threads are started from this one and keep its rights
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    ASSERT_EQ(access.connect(), 0);
    std::vector<std::string> subjects;
    std::vector<int32_t> numbers;
    int skipped = 0;
    bool done = false;
    for (int32_t i = 1; !done; ++i) {
        std::unique_ptr<Message> message;
        int32_t number = 0;
        int32_t listed = access.nextHeaderObject(i, message, number, done);
        if (listed == kResultSkipped) {
            ++skipped;
            EXPECT_NE(access.errorText().find(std::to_string(unreadable) + ".eml"), -1);
            // Cancels the loop's own increment, because continue still runs it. After a skip the
            // following file has moved up into this number, so the same number is asked again.
            --i;
            continue;
        }
        ASSERT_EQ(listed, 0) << i;
        // At the end the result is 0 as well, but there is no message to read; leaving here keeps
        // the lines below from using an empty pointer.
        if (done) break;
        subjects.push_back(message->subject.str());
        numbers.push_back(number);
    }
    access.endHeaders();
    EXPECT_EQ(skipped, 1);
    ASSERT_EQ(subjects.size(), static_cast<size_t>(files - 1));
    for (int k = 0; k < files - 1; ++k) {
        // Turns a position in the results into a file name, stepping over the unreadable file u:
        // position u - 2 holds file u - 1, and position u - 1 holds file u + 1.
        int n = k + 1 < unreadable ? k + 1 : k + 2;
        EXPECT_EQ(subjects[static_cast<size_t>(k)], std::to_string(n));
        // The numbers run on without a gap even where the file names jump.
        EXPECT_EQ(numbers[static_cast<size_t>(k)], k + 1);
    }
    // Out of order: read from where it is asked.
    Message message;
    int32_t number = 0;
    // Both files lie before the unreadable one, so here number and file name agree. Going from 5
    // back to 3 is what forces a new start.
    ASSERT_EQ(access.nextHeader(5, message, number, done), 0);
    EXPECT_EQ(message.subject, "5");
    ASSERT_EQ(access.nextHeader(3, message, number, done), 0);
    EXPECT_EQ(message.subject, "3");
    // The size is that of the whole file, body included, although only the headers are parsed.
    EXPECT_EQ(message.size, static_cast<int64_t>(std::string("Subject: 3\r\n\r\ntesto\r\n").size()));
    access.disconnect();
}

// A stop while the reading threads wait for room (the listing taken slowly)
// ends them; the listing breaks off, and the next connect lists anew.
TEST(FolderAccess, AStopEndsTheReadAheadWhileItWaitsForRoom) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    // Three windows of files with a single header taken: the reading threads cannot get through
    // the listing, so some are still to be read when the stop comes.
    const int files = static_cast<int>(FolderHeaderReader::kAhead) * 3;
    for (int n = 1; n <= files; ++n) writeFile(dir.file("F/" + std::to_string(n) + ".eml"), "Subject: s\r\n\r\n");
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    ASSERT_EQ(access.connect(), 0);
    std::unique_ptr<Message> message;
    int32_t number = 0;
    bool done = false;
    ASSERT_EQ(access.nextHeaderObject(1, message, number, done), 0);
    // Waits up to about five seconds, in steps of 1 ms, for a second header to be ready. The stop
    // then arrives when there is already something that could be handed out, and the next call
    // must refuse it all the same.
    for (int i = 0; i < 5000 && !access.nextHeaderReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(access.nextHeaderReady());
    // The join makes sure abort has returned before the next header is asked for, so the outcome
    // does not depend on timing.
    std::thread([&] { access.abort(); }).join();
    EXPECT_EQ(access.nextHeaderObject(2, message, number, done), kResultNegative);
    access.endHeaders();   // joins the reading threads
    ASSERT_EQ(access.connect(), 0);
    EXPECT_EQ(access.nextHeaderObject(1, message, number, done), 0);
    EXPECT_EQ(message->subject, "s");
    access.disconnect();
}

// Messages given back are parsed into again: nothing of the message they
// held before shows in the next one.
TEST(FolderAccess, AGivenBackMessageCarriesNothingIntoTheNext) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    // Enough files for messages given back early to be used again later. Odd ones carry an encoded
    // subject, a Cc and a charset, even ones only a plain subject, so anything left over from an
    // odd message would show in an even one.
    const int files = static_cast<int>(FolderHeaderReader::kAhead) * 3;
    for (int n = 1; n <= files; ++n)
        writeFile(dir.file("F/" + std::to_string(n) + ".eml"),
                  n % 2 ? "Subject: =?utf-8?q?caff=C3=A8?= " + std::to_string(n) + "\r\nCc: a@example.com, b@example.com\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                        : "Subject: " + std::to_string(n) + "\r\n\r\n");
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    ASSERT_EQ(access.connect(), 0);
    bool done = false;
    for (int32_t i = 1; !done; ++i) {
        std::unique_ptr<Message> message;
        int32_t number = 0;
        ASSERT_EQ(access.nextHeaderObject(i, message, number, done), 0);
        if (done) break;
        const bool odd = i % 2;
        // File 3 must give "caffè 3" and file 4 just "4". rawSubject is filled only where the
        // subject was encoded, so it tells the two kinds apart as well.
        EXPECT_EQ(message->subject, (odd ? "caff\xC3\xA8 " : "") + std::to_string(i));
        EXPECT_EQ(message->rawSubject.isEmpty(), !odd) << i;
        EXPECT_EQ(message->ccList.count(), odd ? 2 : 0) << i;
        EXPECT_EQ(message->part.charset, odd ? "utf-8" : "") << i;
        std::vector<std::unique_ptr<Message>> given;
        given.push_back(std::move(message));
        // Takes the messages over and leaves the vector empty; the caller must not keep pointers
        // into them.
        access.recycleHeaders(given);
        EXPECT_TRUE(given.empty());
    }
    access.disconnect();
}

// A message file that became a pipe since the listing is left out of it
// rather than waited for: the listing goes on, and its end is not held up.
TEST(FolderAccess, AFileThatBecameAPipeIsLeftOutOfTheListing) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    for (int n = 1; n <= 3; ++n) writeFile(dir.file("F/" + std::to_string(n) + ".eml"), "Subject: " + std::to_string(n) + "\r\n\r\n");
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    ASSERT_EQ(access.connect(), 0);
    ::unlink(dir.file("F/2.eml").c_str());
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The swap comes after connect, so the listing still names 2.eml as a message.
    ASSERT_EQ(::mkfifo(dir.file("F/2.eml").c_str(), 0600), 0);
    std::vector<std::string> subjects;
    int skipped = 0;
    bool done = false;
    for (int32_t i = 1; !done; ++i) {
        std::unique_ptr<Message> message;
        int32_t number = 0;
        int32_t listed = access.nextHeaderObject(i, message, number, done);
        if (listed == kResultSkipped) {
            ++skipped;
            EXPECT_NE(access.errorText().find("2.eml"), -1);
            --i;
            continue;
        }
        ASSERT_EQ(listed, 0) << i;
        // There is no early break in this loop, so the call that sets done also gets here, and it
        // brings no message to take a subject from.
        if (!done) subjects.push_back(message->subject.str());
    }
    access.endHeaders();
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(subjects, std::vector<std::string>({"1", "3"}));
    access.disconnect();
}

// A header read from memory gives what the file stream gives: sections
// longer than one read, an empty line across two reads, no empty line at
// all, none but the empty line, bare line feeds.
TEST(FolderAccess, TheReadAheadParsesAsTheFileStreamDoes) {
    TempDir dir;
    std::string longValue(20000, 'x');
    const std::string cases[] = {
        kPlain,
        "Subject: lungo\r\nX-Long: " + longValue + "\r\nFrom: a@example.com\r\n\r\ncorpo\r\n",
        std::string(16 * 1024 - 20 - 2, 'y').insert(0, "X-Pad: ") + "\r\nSubject: bordo\r\n\r\ncorpo\r\n",
        "Subject: senza fine\r\nFrom: b@example.com",
        "\r\nSubject: nel corpo\r\n",
        "Subject: a capo\nFrom: c@example.com\n\ncorpo\n",
        "Subject: =?utf-8?q?caff=C3=A8?=\r\n continua\r\nTo: x@example.com,\r\n y@example.com\r\n\r\n",
    };
    // One buffer serves all the calls. Short files follow one of more than 20000 bytes, so content
    // left from an earlier file would show up in a later result.
    String buffer;
    for (const std::string& content : cases) {
        writeFile(dir.file("m.eml"), content);
        FileStream file;
        ASSERT_TRUE(file.open(String(dir.file("m.eml")), FileStream::ReadShared));
        Message expected;
        // The parse through the file stream is the reference; the fields below are compared with
        // it rather than with values written out by hand.
        expected.parseHeaders(file);
        FolderHeaderReader::Outcome outcome = FolderHeaderReader::readFile(String(dir.file("m.eml")), buffer);
        ASSERT_EQ(outcome.error, 0);
        ASSERT_TRUE(outcome.message);
        const Message& got = *outcome.message;
        EXPECT_EQ(got.subject, expected.subject) << content.substr(0, 40);
        EXPECT_EQ(got.from, expected.from) << content.substr(0, 40);
        EXPECT_EQ(got.to, expected.to) << content.substr(0, 40);
        EXPECT_EQ(got.rawSubject, expected.rawSubject) << content.substr(0, 40);
        EXPECT_EQ(got.part.charset, expected.part.charset) << content.substr(0, 40);
        EXPECT_EQ(got.recipients.count(), expected.recipients.count()) << content.substr(0, 40);
        // Checked against the content itself: readFile must report the full length of the file,
        // not just the part it needed for the headers.
        EXPECT_EQ(got.size, static_cast<int64_t>(content.size()));
    }
    // A file that cannot be opened comes back as a system error number in the outcome.
    EXPECT_EQ(FolderHeaderReader::readFile(String(dir.file("missing.eml")), buffer).error, ENOENT);
}

TEST(FolderAccess, AnAbortFromAnotherThreadStopsTheNextRead) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    writeFile(dir.file("F/1.eml"), kPlain);
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "F", true);
    ASSERT_EQ(access.connect(), 0);
    ASSERT_EQ(access.retrieve(1), 0);
    String line;
    ASSERT_TRUE(access.readLine(line));
    // The message still has lines to give, so the false that follows comes from the abort.
    // readFailed is what separates it from a normal end, and the connection is gone too.
    std::thread([&] { access.abort(); }).join();
    EXPECT_FALSE(access.readLine(line));
    EXPECT_TRUE(access.readFailed());
    EXPECT_FALSE(access.isConnected());
}

TEST(FolderWriter, WritersRacingInOneFolderNeverShareAFile) {
    TempDir dir;
    ::mkdir(dir.file("F").c_str(), 0700);
    constexpr int kThreads = 8, kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference and outlives the threads, which are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                FolderWriter writer;
                writer.setUp(String(dir.path() + "/"), "F");
                LineStream* out = nullptr;
                // A thread that cannot create its file just stops; the failure shows below as
                // fewer than 8 * 40 = 320 files.
                if (writer.createMessage(out) != 0) return;
                out->writeLine("Subject: " + std::to_string(t) + "-" + std::to_string(i));
                writer.close();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    Lines files = folderFiles(dir.file("F"));
    ASSERT_EQ(files.size(), static_cast<size_t>(kThreads * kEach));
    // Each text, such as "Subject: 3-17", is written once only. Two files with equal content, two
    // empty ones for instance, would fall together in the set and make it smaller than the list of
    // files.
    std::set<std::string> subjects;
    for (const std::string& name : files) subjects.insert(readFile(dir.file("F/" + name)));
    EXPECT_EQ(subjects.size(), files.size());   // every file holds one writer's message, whole
}

}  // namespace
