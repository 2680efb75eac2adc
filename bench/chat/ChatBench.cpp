// 10,000 chat messages from 20 concurrent senders on loopback, received
// (a) by the program's chat into its shown chat window, in front, with chat
//     beeps at 0: from the first connection until all are in the history;
// (b) by the limit of the machine: a minimal receiver of the same wire
//     format, one connection at a time, that does the same name look-ups
//     (contact search by address, reverse name, forward confirmation,
//     contact search by name) and nothing else.
// Reports messages per second (median, min, max of the runs) and, for (a),
// the longest pause of a 10 ms timer on the GUI thread meanwhile.
//
//   chat_bench [runs] [messages] [senders]

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "bench/BenchSupport.h"
#include "chat/ChatClient.h"
#include "chat/ChatResolver.h"
#include "chat/ChatSenderName.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "tests/windows/chat/ChatTestApp.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "windows/chat/ChatServiceImpl.h"
#include "windows/chat/ChatWindow.h"

namespace {

// Measures chat throughput over loopback in two ways per run: limitRate() with a bare receiver
// thread, then windowRate() with the chat service and its window. Both get their load from
// sendAll(), whose threads open one connection per message, and both listen on a port picked by
// freePort(). main() lets the two take turns, so a change in the machine's load touches both, and
// keeps the samples for the final medians. A failed run goes into the samples as a rate of 0.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed struct leaves sin_port at 0, which makes bind() let the kernel pick a free port;
    // getsockname() then reads the pick back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Both receivers get the same 20 contacts, so the name look-ups cost the same work on either side.
void fillBook(AddressBook& book) {
    for (int i = 0; i < 20; ++i)
        book.add(new Contact{"Collega " + std::to_string(i), "", "pc-" + std::to_string(i) + ".lan", ""});
}

// Every sender connects once per message, as the chat does.
void sendAll(int port, int messages, int senders, std::atomic<int>& failures) {
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s] {
            // Sender s takes messages s, s + senders, s + 2 * senders and so on, so no number is
            // sent twice: with 10 messages and 4 senders, sender 1 sends 1, 5 and 9.
            for (int i = s; i < messages; i += senders) {
                ChatClient client;
                std::string text = "messaggio " + std::to_string(i) + " del collega " + std::to_string(s);
                // A failed connect skips the send, so a message adds at most one failure; nothing
                // is retried.
                if (client.connect("127.0.0.1", port, "", systemChatResolver()) != 0 || client.sendMessage(text) != 0)
                    ++failures;
            }
        });
    // The threads use this call's parameters by reference, so they must end before it returns.
    for (auto& t : threads) t.join();
}

// (b): the machine's limit.
double limitRate(int messages, int senders) {
    AddressBook book;
    fillBook(book);
    int port = freePort();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Listening begins before any sender thread exists, so early connections wait in the backlog
    // instead of being refused.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) return 0;
    std::atomic<int> received{0}, failures{0};
    std::thread receiver([&] {
        char buffer[65536];
        while (received < messages) {
            sockaddr_in peer{};
            socklen_t n = sizeof peer;
            int c = ::accept(fd, reinterpret_cast<sockaddr*>(&peer), &n);
            if (c < 0) continue;
            std::string data;
            // A message may come in several pieces, so the end marker is searched in the joined
            // text, where it is found even if split between two recv() calls. A closed connection
            // or an error ends the loop too.
            for (ssize_t got; (got = ::recv(c, buffer, sizeof buffer, 0)) > 0;) {
                data.append(buffer, size_t(got));
                if (data.find("\r\n--EOF--\r\n") != std::string::npos) break;
            }
            char dotted[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
            // The volatile store gives the look-up result a visible use, so the optimizer cannot
            // drop it as dead.
            volatile size_t sink = chatSenderName(dotted, &book, systemChatResolver()).size() + data.size();
            (void)sink;
            ::close(c);
            ++received;
        }
    });
    // The time runs from the start of the sender threads to the end of the receiver, which has
    // then handled the full number of connections.
    double seconds = bench::secondsOf([&] {
        sendAll(port, messages, senders, failures);
        receiver.join();
    });
    ::close(fd);
    return failures ? 0 : messages / seconds;
}

// (a): the program's chat into its shown window.
double windowRate(int messages, int senders, int& longestPauseMs, bool& allInHistory) {
    // If the service does not start, the two output parameters stay as the caller set them.
    ChatTestApp app;
    app.config.chatBeeps = 0;
    int port = freePort();
    app.config.chat.receivePort = port;
    app.config.chat.sendPort = port;
    fillBook(app.book);
    ChatServiceImpl chat(app);
    chat.setTestNetwork("127.0.0.1", nullptr);
    if (!chat.start()) return 0;
    chat.showWindow();
    ChatWindow* w = chat.window();
    // Waiting here keeps the activation of the window out of the timed part, which starts below.
    gui::waitUntil([&] { return w->isForeground(); }, 3000);

    QElapsedTimer sinceTick;
    int longest = 0;
    QTimer ticker;
    // restart() returns the time since the last tick and begins the next gap in one call. The slot
    // runs on the GUI thread, so a blocked event loop shows up as a long gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max<int>(longest, static_cast<int>(sinceTick.restart()));
    });
    std::atomic<int> failures{0};
    std::atomic<bool> sent{false};
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start(10);
    // sendAll() blocks until its senders are done, so it gets its own thread while this one keeps
    // serving the window.
    std::thread feeder([&] {
        sendAll(port, messages, senders, failures);
        sent = true;
    });
    // Ends when the window has shown the full number, or when the senders are done and at least
    // one failed, since that number may then not be reached. sent is set after the senders are
    // joined, so failures is final by the time it is read.
    while (w->shownCount() < uint64_t(messages) && !(sent && failures)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gui::serveHandOvers();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    feeder.join();
    // Ticks are due 10 ms apart, so that much is no pause: a gap of 35 ms counts as 25, a gap
    // below 10 as 0.
    longestPauseMs = std::max(0, longest - 10);
    String history = w->historyText();
    // A history with text counts as one message and each further "\r\n--" as one more, so three
    // messages have two such breaks. i += 4 steps over the four characters just matched.
    int lines = history.isEmpty() ? 0 : 1;
    for (int i = 0; (i = history.find("\r\n--", i)) >= 0; i += 4) ++lines;
    allInHistory = lines == messages;
    chat.stop(1000);
    return failures ? 0 : messages / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int messages = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int senders = argc > 3 ? std::atoi(argv[3]) : 20;
    QApplication qapp(argc, argv);
    // Each windowRate() call has its own window; Qt must not take the closing of the last one as
    // the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop loop;

    std::vector<double> limit, window, pauses;
    bool everyMessage = true;
    for (int r = 0; r < runs; ++r) {
        limit.push_back(limitRate(messages, senders));
        // Fresh values in each round, so a run that returns early reports 0 and false and not the
        // results of the run before.
        int pause = 0;
        bool all = false;
        window.push_back(windowRate(messages, senders, pause, all));
        pauses.push_back(pause);
        everyMessage = everyMessage && all;
    }
    bench::Spread l = bench::spreadOf(limit), w = bench::spreadOf(window), p = bench::spreadOf(pauses);
    std::printf("%d messages from %d senders, %d runs\n", messages, senders, runs);
    std::printf("limit (minimal receiver): %.0f msg/s (min %.0f, max %.0f)\n", l.median, l.min, l.max);
    // A median limit of 0 prints 0% instead of dividing by zero.
    std::printf("chat window:              %.0f msg/s (min %.0f, max %.0f), %.0f%% of the limit\n", w.median, w.min,
                w.max, l.median > 0 ? 100 * w.median / l.median : 0);
    std::printf("longest GUI pause:        %.0f ms (min %.0f, max %.0f)\n", p.median, p.min, p.max);
    std::printf("all messages in the history: %s\n", everyMessage ? "yes" : "NO");
    gui::shutdownGui();
    return everyMessage ? 0 : 1;
}
