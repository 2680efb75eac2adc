/*
 * Starts a child process with its standard output on a pipe, drains it and checks the exit status,
 * then turns lines of hexadecimal digits back into byte strings. A failed run leaves the field
 * list empty.
 */
#include "PythonOracle.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string runProgram(const std::vector<std::string>& argv, bool& ok) {
    ok = false;
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must be closed before reading: while it is open, read() sees no
    // end of file and the loop hangs.
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        // Waiting comes after the pipe is drained, since a child blocked on a full pipe would not
        // exit.
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(out[0]);
    return text;
}

std::vector<std::string> pythonDecoded(const std::string& path) {
    bool ok = false;
    std::string hex = runProgram({"python3", KESTO_SOURCE_DIR "/tests/mail/oracle/decode_message.py", path}, ok);
    std::vector<std::string> fields;
    if (!ok) return fields;
    std::string field;
    for (size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == '\n') {
            fields.push_back(field);
            field.clear();
        } else if (i + 1 < hex.size()) {
            // Two digits make one byte, so "4d" gives 'M'; the extra step skips the second digit.
            field.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            ++i;
        }
    }
    return fields;
}
