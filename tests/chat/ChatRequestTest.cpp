// What the listener's handler does with a message, by the state of the chat
// window: straight into the history, a chat request, or dropped.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "chat/ChatRequest.h"

namespace {

// A desk that answers from preset flags and writes down each visible action, so a test can compare
// both the actions and their order. cancelRequest leaves no trace in the log.
struct ScriptedDesk : ChatDesk {
    bool threadRunning = true, visible = false, inFront = false, accept = false;
    std::vector<std::string> log;
    bool isWindowThreadRunning() override { return threadRunning; }
    bool isWindowVisible() override { return visible; }
    bool isWindowInFront() override { return inFront; }
    void alertUser() override { log.push_back("alert"); }
    void showInWindow(const String& n, const String& t) override { log.push_back("show " + n.str() + ": " + t.str()); }
    void bringWindowForward() override { log.push_back("forward"); }
    // Returns at once with the preset answer. A refusal and an expiry are both false, so the
    // handler cannot tell them apart and sends the same reply.
    bool askChatRequest(const String& q) override {
        log.push_back("ask " + q.str());
        return accept;
    }
    void cancelRequest() override {}
    void sendReply(const String& to, const String& t) override { log.push_back("reply " + to.str() + ": " + t.str()); }
};

TEST(ChatMessageHandler, ActsByTheStateOfTheWindow) {
    using V = std::vector<std::string>;
    // The four flags set up the desk and the log is the full expected list. For a hidden window
    // the sender hears of the pending request before the user is asked, and the text is shown only
    // after an acceptance.
    struct Case {
        const char* what;
        bool running, visible, inFront, accept;
        V log;
    } table[] = {
        {"no window thread: dropped", false, false, false, false, {}},
        {"shown in front", true, true, true, false, {"show Anna: ciao"}},
        {"shown behind others", true, true, false, false, {"alert", "show Anna: ciao"}},
        {"hidden, accepted", true, false, false, true,
         {"alert", "reply Anna: (Kesto) Richiesta in corso (10 secondi)...",
          "ask Richiesta di chat da parte di 'Anna'.", "reply Anna: (Kesto) Richiesta accettata...", "forward",
          "show Anna: ciao"}},
        {"hidden, refused or expired", true, false, false, false,
         {"alert", "reply Anna: (Kesto) Richiesta in corso (10 secondi)...",
          "ask Richiesta di chat da parte di 'Anna'.", "reply Anna: (Kesto) Richiesta scaduta..."}},
    };
    for (const Case& c : table) {
        // A fresh desk for each row, so the log holds only that row's actions.
        ScriptedDesk desk;
        desk.threadRunning = c.running;
        desk.visible = c.visible;
        desk.inFront = c.inFront;
        desk.accept = c.accept;
        ChatMessageHandler handler(desk);
        handler.onChatMessage("Anna", "ciao");
        EXPECT_EQ(desk.log, c.log) << c.what;
    }
}

}  // namespace

#include "chat/LocalMachine.h"
#include "tests/chat/ChatTestSupport.h"

// The choice goes from the name's own address outside loopback, to an interface's address outside
// loopback, to the name's loopback address, and last to a text saying that the IP is unknown.
TEST(LocalMachine, NamesTheAddressPeersCanReach) {
    TableResolver r;
    r.forward = {{"loop", {"127.0.1.1"}}, {"lan", {"127.0.1.1", "192.168.1.4"}}};
    struct {
        const char* host;
        std::vector<String> interfaces;
        const char* text;
    } table[] = {
        {"", {}, "Nome macchina sconosciuto"},
        {"lan", {"10.1.1.1"}, "lan - 192.168.1.4"},        // the name's own LAN address first
        {"loop", {"127.0.0.1", "10.1.1.1"}, "loop - 10.1.1.1"},   // loopback only: an interface's
        {"loop", {"127.0.0.1"}, "loop - 127.0.1.1"},       // nothing better to show
        {"ignoto", {"10.1.1.1"}, "ignoto - 10.1.1.1"},
        {"ignoto", {}, "ignoto - IP sconosciuto"},
    };
    // An empty host name gives the fixed text with no address part.
    for (const auto& c : table) EXPECT_EQ(localMachineText(c.host, r, c.interfaces).str(), c.text) << c.host;
}
