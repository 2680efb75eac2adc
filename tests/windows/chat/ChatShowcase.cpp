// Shows the chat window with a conversation, or a chat request, on the
// display for a while (for pictures under a virtual X server; not a test).
//
//   chat_showcase window|request [seconds]

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "tests/chat/ChatTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/windows/chat/ChatTestApp.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "ui/Notifications.h"
#include "windows/chat/ChatMessages.h"
#include "windows/chat/ChatServiceImpl.h"
#include "windows/chat/ChatWindow.h"

namespace {
// Qt events and the hand-overs queued for this thread are served in turn, so both the widgets and
// the chat's own threads make progress while the picture stands. The 10 caps one pass of events at
// 10 ms, so a steady flow of events cannot keep the clock from being read.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        gui::serveHandOvers();
    }
}

// Takes the place of the real player so that incoming messages make no sound. It is installed by
// address and lives in main, so it has to be unset before main returns.
class SilentTones : public TonePlayer {
    void playTone(int, int) override {}
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: chat_showcase window|request [seconds]\n");
        return 2;
    }
    const bool request = std::strcmp(argv[1], "request") == 0;
    // Text that is no number gives 0 here, and then the window goes away at once.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop loop;
    SilentTones tones;
    setTonePlayer(&tones);

    // Just the port number is wanted: the listener is closed straight away so that the chat can
    // bind the same port itself.
    int port = 0;
    ::close(listenOnLoopback(&port));
    ChatTestApp app;
    app.config.chat.receivePort = port;
    app.config.chat.sendPort = port;
    app.book.add(new Contact{"Giulia", "Giulia Neri", "127.0.0.1", ""});
    app.book.add(new Contact{"Marco", "Marco Bassi", "pc-marco", ""});
    app.book.add(new Contact{"Sara", "Sara Colombo", "192.168.1.20", ""});
    TableResolver resolver;
    ChatServiceImpl chat(app);
    chat.setTestNetwork("127.0.0.1", &resolver);
    if (!chat.start()) return 1;
    if (request) {
        // The peer sends from a thread of its own while this one goes on to serve the window. The
        // port is copied, since the thread is detached.
        std::thread peer([port] { sendRaw(port, "Ci sei? Ho una domanda sul preventivo.\r\n--EOF--\r\n"); });
        peer.detach();
    } else {
        ChatWindow* w = chat.window();
        w->showWindow(SW_SHOWNORMAL);
        struct {
            const char* name;
            const char* text;
        } lines[] = {
            {"Giulia", "Ciao! Hai visto la posta di stamattina?"},
            {"", "Si', l'ho appena letta. Rispondo io al cliente."},
            {"Giulia", "Perfetto, grazie.\r\nTi mando anche il file aggiornato."},
            {"Marco", "Riunione alle 15 in sala grande?"},
            {"", "Va bene, ci sono."},
        };
        // A posted message carries two integers, so name and text travel as pointers to strings on
        // the heap. An empty name marks the user's own lines.
        for (const auto& l : lines)
            w->post(WM_CHAT_INCOMING, reinterpret_cast<uintptr_t>(new String(l.name)),
                    reinterpret_cast<intptr_t>(new String(l.text)));
        // The posted lines get time to be shown before the message field is filled.
        spin(300);
        gui::invoke([&] { w->setItemText(chatids::kMessage, "A dopo!"); });
    }
    spin(seconds * 1000);
    // The chat stops before the tone player is unset and the GUI shuts down, the reverse of the
    // order in which they were set up.
    chat.stop(1000);
    setTonePlayer(nullptr);
    gui::shutdownGui();
    return 0;
}
