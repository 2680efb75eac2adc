// The main window while many mailboxes are checked at once: 50 POP3
// mailboxes on the real Dovecot checked by "Aggiorna" in one period, timed
// until every check has ended, and the longest pause of the GUI thread
// meanwhile (a 1 ms timer's largest gap between two ticks). Five runs;
// median, min and max of both. Needs the test servers
// (scripts/test-servers.sh start, with the same KESTO_TEST_* variables).
//
//   main_window_checks_bench [MAILBOXES]
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include "bench/BenchSupport.h"
#include "engine/MailboxAccess.h"
#include "tests/app/AppTestSupport.h"
#include "tests/engine/Pop3Fixture.h"
#include "ui/Alerts.h"
#include "windows/main/MainWindowMessages.h"

namespace {
class SilentTones : public TonePlayer {
public:
    void playTone(int, int) override {}
};
}  // namespace

int main(int argc, char** argv) {
    const int mailboxes = argc > 1 ? std::atoi(argv[1]) : 50;
    initializeAppTests();
    SilentTones silent;
    setTonePlayer(&silent);
    EngineMaildir maildir("benchuser");
    maildir.clear();
    for (int i = 0; i < 20; ++i)
        maildir.add("From: a@kesto.test\r\nSubject: Prova " + std::to_string(i) + "\r\n\r\nTesto\r\n");
    ScriptedBoxes boxes;
    std::vector<double> pauses, totals;
    for (int run = 0; run < 5; ++run) {
        AppDirs dirs;
        dirs.writeConfiguration([&](Configuration& c) {
            c.updateAllAtStart = false;
            auto* p = new Provider;
            p->setProviderName("locale");
            p->pop3 = {true, String(maildir.host()), maildir.port(), false, "", ""};
            c.addProvider(p);
            for (int i = 0; i < mailboxes; ++i) {
                auto* m = new Mailbox;
                m->setPop(String("Casella " + std::to_string(i + 1)), p, 300, String(maildir.user()),
                          String(maildir.password()), true, true, false, false, "", 0);
                c.addMailbox(m);
            }
        });
        RunningApp app(dirs);
        MainWindow& main = app.main();
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        probe.start(1);
        sinceTick.start();
        QElapsedTimer total;
        total.start();
        main.post(WM_COMMAND, makeCommandParam(MainCommand::UpdateAll, 0), 0);
        spinUntil([&] { return main.runningChecks() > 0; }, 5000);
        spinUntil(
            [&] {
                for (int i = 0; i < main.rowCount(); ++i)
                    if (main.access(i)->lastCount() != 20) return false;
                return main.runningChecks() == 0;
            },
            60000);
        const double seconds = total.elapsed() / 1000.0;
        probe.stop();
        int counted = 0;
        for (int i = 0; i < main.rowCount(); ++i) counted += main.access(i)->lastCount() == 20;
        std::printf("run %d: %d of %d mailboxes counted in %.3f s, longest GUI pause %lld ms\n", run + 1, counted,
                    mailboxes, seconds, static_cast<long long>(longest));
        pauses.push_back(static_cast<double>(longest));
        totals.push_back(seconds);
    }
    const bench::Spread p = bench::spreadOf(pauses), t = bench::spreadOf(totals);
    std::printf("%d mailboxes: check of all %.3f s (%.3f-%.3f), longest GUI pause %.0f ms (%.0f-%.0f)\n", mailboxes,
                t.median, t.min, t.max, p.median, p.min, p.max);
    setTonePlayer(nullptr);
    return 0;
}
