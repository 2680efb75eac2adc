// kesto: the program's entry.
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/InstanceChannel.h"
#include "app/ProgramPaths.h"
#include "base/DirectoryLock.h"
#include "ui/GuiThread.h"
#include "ui/QtMessageBox.h"
#include "ui/SessionEnd.h"

// The order of the steps matters: requests are resolved first, then the data directory is entered,
// then its lock is taken, and only the copy that goes on starts Qt. Returns 0 after help or a
// successful handover, 2 for bad arguments or an unusable data directory, 1 when the running copy
// does not answer, else the application's own status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine line = parseCommandLine(args, std::getenv("KESTO_DATA_DIR"), std::getenv("XDG_DATA_HOME"),
                                        std::getenv("HOME"));
    if (line.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "kesto: %s\n\n%s", line.error.c_str(), helpText().c_str());
        return 2;
    }
    // Files named on the command line are relative to where it was typed.
    const std::vector<InstanceRequest> requests = requestsFromArguments(line.rest, currentDirectory().str());
    // Tested before the data directory is entered, so a refused command line creates no
    // directories.
    if (const std::string problem = requestProblem(requests, false); !problem.empty()) {
        std::fprintf(stderr, "kesto: %s\n", problem.c_str());
        return 2;
    }
    if (!line.dataDirectory.empty()) {
        std::string error;
        if (!enterDataDirectory(line.dataDirectory, error)) {
            std::fprintf(stderr, "kesto: %s\n", error.c_str());
            return 2;
        }
    }
    // Read again after the change of directory, so the lock and the socket path both follow the
    // data directory and not the place where the command was typed.
    const String dataDirectory = currentDirectory();
    const std::string socketPath = instanceSocketPath(dataDirectory.str());

    // One program per data directory: a second start hands over and ends.
    DirectoryLock lock;
    const int32_t locked = lock.acquire(dataDirectory);
    if (locked == EWOULDBLOCK) {
        if (const std::string problem = requestProblem(requests, true); !problem.empty()) {
            std::fprintf(stderr, "kesto: %s\n", problem.c_str());
            return 2;
        }
        // The requests already carry the directory of this start, so the running copy needs no
        // knowledge of it.
        if (sendToRunningInstance(socketPath, requests, 5000)) return 0;
        std::fprintf(stderr, "kesto: Kesto e' gia' in esecuzione su %s ma non risponde.\n", dataDirectory.c_str());
        return 1;
    }
    // Any other lock failure is only reported. The program goes on, but isHeld() stays false and
    // the instance server below is not started.
    if (locked != 0)
        std::fprintf(stderr, "kesto: %s non si puo' bloccare (%s): si continua senza.\n", dataDirectory.c_str(),
                     std::strerror(locked));

    QApplication qt(argc, argv);
    QApplication::setApplicationName("kesto");
    QApplication::setDesktopFileName("kesto");
    gui::initializeGui();
    int status = 0;
    {
        // The inner block destroys the application before gui::shutdownGui runs.
        Application app(programDirectoryFor(executableDirectory()), dataDirectory);
        installQtMessageBox();
        gui::watchSessionEnd();
        if (!app.startUp()) {
            app.shutDown();
            status = Application::kBadConfiguration;
        } else {
            // Declared after app and so destroyed before it: the callback keeps a reference to
            // app.
            InstanceServer server([&app](const InstanceRequest& r) { app.carryOut(r); });
            if (lock.isHeld() && !server.listen(socketPath))
                std::fprintf(stderr, "kesto: %s: nessun passaggio ad altre copie.\n", socketPath.c_str());
            // A plain start stays in the notification area.
            for (const InstanceRequest& r : requests)
                if (r.kind != InstanceRequest::Show) app.carryOut(r);
            status = app.runAndShutDown();
        }
    }
    gui::shutdownGui();
    return status;
}
