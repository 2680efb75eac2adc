// kesto: the program's entry.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "ui/GuiThread.h"
#include "ui/QtMessageBox.h"
#include "ui/SessionEnd.h"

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
    if (!line.dataDirectory.empty()) {
        std::string error;
        if (!enterDataDirectory(line.dataDirectory, error)) {
            std::fprintf(stderr, "kesto: %s\n", error.c_str());
            return 2;
        }
    }
    QApplication qt(argc, argv);
    QApplication::setApplicationName("kesto");
    QApplication::setDesktopFileName("kesto");
    gui::initializeGui();
    int status = 0;
    {
        Application app(programDirectoryFor(executableDirectory()), currentDirectory());
        installQtMessageBox();
        gui::watchSessionEnd();
        status = app.run();
    }
    gui::shutdownGui();
    return status;
}
