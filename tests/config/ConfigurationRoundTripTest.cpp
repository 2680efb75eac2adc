/*
 * Fills a configuration with seeded random values, writes it to disk, loads the file into a second
 * object and encodes that one again; the two byte strings have to match. Comparing bytes instead
 * of fields catches a value that is written but read back wrongly, without naming it here. The
 * values come from one random engine in call order, so the seed in a failure message is enough to
 * repeat the case. Default providers, signatures and special folders are picked from lists filled
 * earlier, so those lists have to be built first.
 */
#include <gtest/gtest.h>

#include <random>

#include "ConfigBytes.h"
#include "config/Configuration.h"
#include "config/ConfigurationWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Adding, removing or reordering a draw changes everything generated after it for the same seed,
// so a seed noted from an old failure no longer gives the same configuration.
class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1. n must be above zero because it is the divisor, and the unsigned modulo
    // keeps the result from going negative when the raw value has its top bit set.
    int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    bool coin() { return below(2) == 1; }
    // Leans towards edge values: 0 and -1 each get a quarter of the draws, another quarter can be
    // any 32-bit pattern including large negatives, and the rest stay between 0 and 99999.
    int32_t number() {
        switch (below(4)) {
        case 0: return 0;
        case 1: return -1;
        case 2: return static_cast<int32_t>(random_());
        default: return below(100000);
        }
    }
    // Any byte but zero, lengths from empty to a few hundred.
    String text(int longest = 40) {
        int n = below(5) == 0 ? 0 : below(longest + 1);
        // The long case, 300 to 999 characters, is open only to limits of 40 or more. Callers
        // passing 8, 10, 12 or 31 can therefore count on their limit.
        if (longest >= 40 && below(50) == 0) n = 300 + below(700);
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(1 + below(255));
        return s;
    }
    // Unique among its list ignoring case, since references are found by name.
    String name(const char* prefix, int index) { return String(prefix) + ("." + std::to_string(index)) + text(8).view(); }

    void fill(Configuration& c) {
        for (int i = 0, n = below(4); i < n; ++i) {
            auto* p = new Provider;
            p->setProviderName(name("prov", i));
            if (coin()) p->tag = text(10);
            for (ServerSettings* s : {&p->pop3, &p->smtp, &p->nntp}) {
                s->active = coin();
                s->host = text();
                s->port = number();
                s->authenticate = coin();
                s->user = text();
                s->password = text(12);
            }
            c.addProvider(p);
        }
        static const char* kKinds[] = {"mb_pop", "mb_nntp", "mb_folder", "mb_other"};
        for (int i = 0, n = below(8); i < n; ++i) {
            auto* m = new Mailbox;
            m->kind = kKinds[below(4)];
            m->name = name("box", i);
            // The + 1 lets the index fall one past the last provider, which covers a mailbox
            // without one. It also keeps the argument of below above zero: with no providers this
            // is below(1), index 0.
            m->provider = c.provider(below(c.providerCount() + 1));
            m->checkInterval = number();
            m->user = text();
            m->password = text(12);
            m->lastTotal = number();
            m->setNewCount(number());
            m->includeInUpdateAll = coin();
            m->active = coin();
            m->downloadToFolder = coin();
            m->deleteFromServer = coin();
            m->destinationFolder = text();
            m->receivesDownloads = coin();
            m->maxMessageSize = number();
            c.addMailbox(m);
        }
        for (int i = 0, n = below(4); i < n; ++i) {
            auto* s = new Signature;
            s->alias = name("sig", i);
            s->fullName = text();
            s->email = text();
            s->autoSignature = coin();
            s->text = text(2000);
            c.addSignature(s);
        }
        // These read the counts when called, so they must run after the loops above have filled
        // the lists.
        auto anySignature = [&] { return c.signature(below(c.signatureCount() + 1)); };
        auto anyProvider = [&] { return c.provider(below(c.providerCount() + 1)); };
        auto anyMailbox = [&] { return c.mailbox(below(c.mailboxCount() + 1)); };
        c.defaultMailSignature = anySignature();
        c.defaultNewsSignature = anySignature();
        c.defaultMailProvider = anyProvider();
        c.defaultNewsProvider = anyProvider();
        c.sentFolder = anyMailbox();
        c.outboxFolder = anyMailbox();
        c.trashFolder = anyMailbox();
        c.mainFolder = anyMailbox();
        // Keeps the main folder apart from the sent and outbox folders, while the trash folder may
        // still be the same mailbox. If the match is between two null pointers, the assignment
        // changes nothing.
        if (c.mainFolder == c.sentFolder || c.mainFolder == c.outboxFolder) c.mainFolder = nullptr;
        c.chat.enabled = coin();
        c.chat.receivePort = number();
        c.chat.sendPort = number();
        c.mailBeeps = number();
        c.newsBeeps = number();
        c.chatBeeps = number();
        c.runOnMail = coin();
        c.runOnNews = coin();
        c.runOnChat = coin();
        c.mailRunFile = text();
        c.newsRunFile = text();
        c.chatRunFile = text();
        WindowPlacement& w = c.windowPlacement;
        // The remaining placement fields get random values in both cases, so a length of 0 is also
        // tried together with nonzero coordinates.
        w.length = coin() ? 44 : 0;
        w.flags = static_cast<uint32_t>(number());
        w.showCmd = static_cast<uint32_t>(number());
        for (int32_t* v : {&w.ptMinPosition.x, &w.ptMinPosition.y, &w.ptMaxPosition.x, &w.ptMaxPosition.y,
                           &w.rcNormalPosition.left, &w.rcNormalPosition.top, &w.rcNormalPosition.right,
                           &w.rcNormalPosition.bottom})
            *v = number();
        c.updateAllAtStart = coin();
        c.customFont = coin();
        LogFont& f = c.font;
        for (int32_t* v : {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight}) *v = number();
        for (uint8_t* b : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
                           &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily})
            *b = static_cast<uint8_t>(below(256));
        String face = text(31);
        // std::string::copy adds no terminating zero, so where the name ends depends on the bytes
        // already in the array. Call fill on a fresh Configuration: a short name over a longer one
        // would keep the old tail.
        face.str().copy(f.lfFaceName, face.size());
    }

private:
    std::mt19937 random_;
};

TEST(ConfigurationRoundTrip, WriteLoadWriteGivesTheSameBytes) {
    TempDir dir;
    std::string path = dir.file("Kesto.cfg");
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Configuration original;
        // A new generator for each seed makes the cases independent, so seed 57 can be run without
        // the 56 before it.
        Generator(seed).fill(original);
        ASSERT_TRUE(original.writeConfiguration(path));
        std::string first = readFile(path);

        Configuration loaded;
        RecordingMessageBox boxes;
        ASSERT_TRUE(loaded.loadConfiguration(path)) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        std::string second;
        ASSERT_TRUE(encodeConfiguration(loaded, second));
        ASSERT_EQ(first, second);
        // The file already has the current version, so loading it must not put a copy aside.
        ASSERT_FALSE(fileExists(path + ".21"));
    }
}

}  // namespace
