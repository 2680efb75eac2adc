#pragma once
// What the timed programs share, so that their figures can be trusted:
//  - the spread of several runs (median with min and max), never only the
//    best run, which hides how much the machine wandered;
//  - a private work directory made with mkdtemp, so a second run at the same
//    time neither deletes nor reuses the first one's files;
//  - comparison programs started directly with their arguments, no shell in
//    between to parse (and time) the command line.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

inline double secondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall time of `runs` runs of `work`, in seconds.
inline Spread timeRuns(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(secondsOf(work));
    return spreadOf(times);
}

// "0.412 s (min 0.405, max 0.430)"; `scale` turns seconds into the unit shown.
inline std::string describe(const Spread& s, const char* unit = "s", double scale = 1) {
    char text[128];
    std::snprintf(text, sizeof text, "%.3f %s (min %.3f, max %.3f)", s.median * scale, unit, s.min * scale,
                  s.max * scale);
    return text;
}

// Throughput from the median time, with the range the slowest and fastest runs give.
inline std::string throughput(double megabytes, const Spread& s) {
    char text[128];
    std::snprintf(text, sizeof text, "%8.1f MB/s (min %.1f, max %.1f; median %.3f s)", megabytes / s.median,
                  megabytes / s.max, megabytes / s.min, s.median);
    return text;
}

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds when
// the object goes.
class WorkDirectory {
public:
    explicit WorkDirectory(const char* prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (const char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~WorkDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs `args[0]` (looked up on PATH) with `args`, its output sent to
// /dev/null; returns its exit status, or -1 when it could not start or did
// not exit normally.
inline int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace bench
