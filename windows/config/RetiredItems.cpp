/*
 * Takes over deleted mailboxes and providers and keeps them in two lists that only grow, both
 * guarded by one mutex.
 */
#include "windows/config/RetiredItems.h"

#include <memory>
#include <mutex>
#include <vector>
#include "config/Mailbox.h"
#include "config/Provider.h"

namespace {

struct Retired {
    std::mutex lock;
    std::vector<std::unique_ptr<Mailbox>> mailboxes;
    std::vector<std::unique_ptr<Provider>> providers;
};

// The language makes the first call's initialisation thread-safe, so it may come from any thread.
Retired& retired() {
    static Retired* r = new Retired;   // never destroyed: items may be read until exit
    return *r;
}

}  // namespace

// Ownership passes to the list: the caller must not delete the mailbox afterwards.
void retireItem(Mailbox* mailbox) {
    std::lock_guard<std::mutex> hold(retired().lock);
    retired().mailboxes.emplace_back(mailbox);
}

void retireItem(Provider* provider) {
    std::lock_guard<std::mutex> hold(retired().lock);
    retired().providers.emplace_back(provider);
}
