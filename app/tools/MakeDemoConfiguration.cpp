// Writes the demo's Kesto.cfg: one provider on the local servers, a POP3
// mailbox, a newsgroup and the usual four folders, checked every minute and
// at start, so that a newcomer sees mail and news arrive at once.
//
//   kesto_make_demo_config OUTPUT HOST POP3PORT SMTPPORT NNTPPORT USER PASSWORD GROUP [SECONDS]
//
// SECONDS: how often the mailbox and the newsgroup are checked (60).
#include <cstdio>
#include <cstdlib>
#include "config/Configuration.h"

namespace {
Mailbox* folder(Configuration& c, const char* name, bool receivesDownloads, int32_t interval) {
    auto* m = new Mailbox;
    m->setFolder(name, receivesDownloads);
    m->checkInterval = interval;
    m->includeInUpdateAll = interval > 0;
    return c.addMailbox(m) ? m : nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 9 && argc != 10) {
        std::fprintf(stderr, "usage: %s OUTPUT HOST POP3PORT SMTPPORT NNTPPORT USER PASSWORD GROUP [SECONDS]\n",
                     argv[0]);
        return 2;
    }
    const int32_t every = argc == 10 ? std::atoi(argv[9]) : 60;
    const String host = argv[2];
    Configuration c;
    auto* p = new Provider;
    p->setProviderName("demo.locale");
    p->pop3 = {true, host, std::atoi(argv[3]), false, "", ""};
    p->smtp = {true, host, std::atoi(argv[4]), false, "", ""};
    p->nntp = {true, host, std::atoi(argv[5]), false, "", ""};
    c.addProvider(p);
    auto* pop = new Mailbox;
    pop->setPop("Posta demo", p, every, argv[6], argv[7], true, true, false, false, "", 0);
    pop->lastTotal = 0;
    c.addMailbox(pop);
    auto* news = new Mailbox;
    news->setNntp(argv[8], p, every, argv[8], true, true, false, false, "");
    news->lastTotal = 0;   // the articles already there count as new
    c.addMailbox(news);
    // The folders are counted too (at start and every ten periods).
    c.mainFolder = folder(c, "Posta ricevuta", true, every * 10);
    c.outboxFolder = folder(c, "Posta in uscita", false, 0);
    c.sentFolder = folder(c, "Posta inviata", false, every * 10);
    c.trashFolder = folder(c, "Cestino", false, every * 10);
    c.defaultMailProvider = p;
    c.defaultNewsProvider = p;
    c.updateAllAtStart = true;
    c.mailBeeps = 1;
    c.newsBeeps = 1;
    if (!c.writeConfiguration(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
