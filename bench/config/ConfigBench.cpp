// Loading and saving a large configuration and address book. Each case
// runs five times and reports the median with the fastest and slowest run.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/MessageBox.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "config/ConfigurationWriter.h"
#include "config/PasswordScrambler.h"

namespace {

// Times writing and reading the configuration, reading the address book, finding a contact by
// address and unscrambling a password. Each case prepares its data before the state loop, so the
// preparation is not measured. The files lie in one temporary directory that scratchFile() makes
// on first use, in /dev/shm if that is writable, where disk speed plays no part. spread() gives
// the cases the same repetitions and statistics.
std::string scratchFile(const char* name) {
    static std::string dir = [] {
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kesto-bench-XXXXXX";
        // mkdtemp() overwrites the X's in the string it gets, so it needs the writable buffer of
        // pattern and not a literal.
        const char* made = mkdtemp(pattern.data());
        if (!made) abort();
        return std::string(made);
    }();
    // Destroyed before `dir`, at the end of the run.
    static struct Cleanup {
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup;
    return dir + "/" + name;
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double slowest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The single repetitions are left out of the report; "min" and "max" join the library's own
// aggregates, computed from one value per repetition.
void spread(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", fastest)->ComputeStatistics("max", slowest);
}

void fill(Configuration& c, int mailboxes) {
    for (int i = 0; i < 20; ++i) {
        auto* p = new Provider;
        p->setProviderName(("provider" + std::to_string(i) + ".it").c_str());
        p->pop3.active = true;
        p->pop3.host = "pop.example.it";
        p->smtp.password = "segreto";
        c.addProvider(p);
    }
    // The providers must be in c by now, since the mailboxes refer to them in turn: mailbox 23
    // gets provider 23 % 20 = 3.
    for (int i = 0; i < mailboxes; ++i) {
        auto* m = new Mailbox;
        m->setPop(("Casella " + std::to_string(i)).c_str(), c.provider(i % 20), 600, "utente", "password", true,
                  true, false, false, "", 0);
        c.addMailbox(m);
    }
}

void BM_SaveConfiguration(benchmark::State& state) {
    Configuration c;
    fill(c, static_cast<int>(state.range(0)));
    std::string path = scratchFile("Kesto.cfg");
    for (auto _ : state) benchmark::DoNotOptimize(c.writeConfiguration(path));
}
BENCHMARK(BM_SaveConfiguration)->Apply(spread)->Arg(10)->Arg(1000);

void BM_LoadConfiguration(benchmark::State& state) {
    std::string path = scratchFile("Kesto.cfg");
    {
        // The case writes its own file, of the size it is about to load, so it does not depend on
        // what the save case left under the same name.
        Configuration c;
        fill(c, static_cast<int>(state.range(0)));
        c.writeConfiguration(path);
    }
    // A new object for each pass, so a load does not meet the data of the one before. Its
    // construction and destruction are part of the measured time.
    for (auto _ : state) {
        Configuration c;
        benchmark::DoNotOptimize(c.loadConfiguration(path));
    }
}
BENCHMARK(BM_LoadConfiguration)->Apply(spread)->Arg(10)->Arg(1000);

void BM_LoadAddressBook(benchmark::State& state) {
    std::string path = scratchFile("Kesto.dir");
    {
        AddressBook book;
        for (int i = 0; i < state.range(0); ++i)
            book.add(new Contact{("alias" + std::to_string(i)).c_str(), "Nome Cognome", "pc",
                                 ("nome" + std::to_string(i) + "@example.it").c_str()});
        book.save(path);
    }
    for (auto _ : state) {
        AddressBook book;
        benchmark::DoNotOptimize(book.load(path));
    }
}
BENCHMARK(BM_LoadAddressBook)->Apply(spread)->Arg(100)->Arg(10000);

void BM_FindByEmail(benchmark::State& state) {
    AddressBook book;
    for (int i = 0; i < 10000; ++i)
        book.add(new Contact{"a", "n", "", ("nome" + std::to_string(i) + "@example.it").c_str()});
    // This is the address of the last contact added, with its name part in capitals where the book
    // has small letters, so a scan from the front would pass the other 9,999 first.
    for (auto _ : state) benchmark::DoNotOptimize(book.findByEmail("NOME9999@example.it"));
}
BENCHMARK(BM_FindByEmail)->Apply(spread);

void BM_UnscramblePassword(benchmark::State& state) {
    // Scrambled once outside the loop, with the key that the loop uses to reverse it.
    String digits = scramblePassword("una password lunga", 0x4B53544Fu);
    for (auto _ : state) benchmark::DoNotOptimize(unscramblePassword(digits, 0x4B53544Fu));
}
BENCHMARK(BM_UnscramblePassword)->Apply(spread);

}  // namespace
