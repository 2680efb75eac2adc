/*
 * Builds a starter configuration of one provider, a POP3 mailbox tied to it and four local
 * folders, then points the folder roles and default providers at them.
 */
#include "config/SampleConfiguration.h"

namespace {

ServerSettings server(const char* host, int32_t port) {
    ServerSettings s;
    s.active = true;
    s.host = host;
    s.port = port;
    return s;
}

Mailbox* folder(Configuration& config, const char* name, bool receivesDownloads) {
    auto* m = new Mailbox;
    m->setFolder(name, receivesDownloads);
    // Null when the configuration refuses the folder, so its role pointer becomes null too.
    return config.addMailbox(m) ? m : nullptr;
}

}  // namespace

void fillSampleConfiguration(Configuration& config) {
    auto* provider = new Provider;
    provider->setProviderName("provider.it");
    provider->pop3 = server("pop.provider.it", 110);
    provider->smtp = server("smtp.provider.it", 25);
    provider->nntp = server("news.provider.it", 119);
    // The mailbox and both defaults point to this provider, so a refusal ends the filling here.
    if (!config.addProvider(provider)) return;

    auto* mailbox = new Mailbox;
    mailbox->startNewPop();
    mailbox->setPop("Posta", provider, 600, "utente", "", true, true, false, false, "", 0);
    // setPop has just reset this to -1, so the 0 must come after it.
    mailbox->lastTotal = 0;
    config.addMailbox(mailbox);

    config.mainFolder = folder(config, "Posta ricevuta", true);
    config.sentFolder = folder(config, "Posta inviata", false);
    config.outboxFolder = folder(config, "Posta in uscita", false);
    config.trashFolder = folder(config, "Cestino", false);
    config.defaultMailProvider = provider;
    config.defaultNewsProvider = provider;
}
