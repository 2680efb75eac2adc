#include "ui/FileRunner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <chrono>
#include <mutex>
#include <thread>
#include "base/WaitStep.h"
#include "ui/SoundPlayer.h"

extern char** environ;

namespace {
std::mutex openerMutex;
String& opener() {
    static String program("xdg-open");
    return program;
}
constexpr int kOpenerLimitMs = 15000;
}  // namespace

void setFileOpener(const String& program) {
    std::lock_guard<std::mutex> hold(openerMutex);
    opener() = program;
}

bool runFile(const String& path, const String& verb) {
    if (path.length() >= 4 && path.right(4).equalsIgnoreCase(".wav")) return SoundPlayer::instance().playWaveFile(path.str());
    if (!verb.isEmpty() && !verb.equalsIgnoreCase("open")) return false;
    String program;
    {
        std::lock_guard<std::mutex> hold(openerMutex);
        program = opener();
    }
    // The path is one argument: nothing in it is read by a shell. A path
    // beginning with "-" is made relative so it cannot pass for an option.
    String argument = path.startsWith("-") ? "./" + path : path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    for (int waited = 0; waited < kOpenerLimitMs; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0) return false;
        waitStep(10);
    }
    // The opener stays running (it may wait for the program it started):
    // count it as success and collect it later.
    std::thread([pid] {
        int s;
        waitpid(pid, &s, 0);
    }).detach();
    return true;
}
