/*
 * Looks up the desktop's handler for plain text by reading the XDG files itself, then spawns it on
 * a given path. Ids from the association lists are taken in search order, each is resolved to a
 * desktop entry, and the first whose Exec value yields arguments wins. An unreadable file or
 * absent key comes back as an empty String, which moves the search on instead of ending it.
 * Nothing is kept between calls, so each launch sees the current environment and files.
 */
#include "windows/message/TextEditorLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "base/FileStream.h"

extern char** environ;

namespace {
constexpr std::string_view kTextType = "text/plain";

// An XDG search path: the user's own directory ($homeVariable, else
// $HOME/homeDefault), then the ":"-separated list of $listVariable (else
// listDefault).
std::vector<String> searchPath(const char* homeVariable, const char* homeDefault, const char* listVariable,
                               const char* listDefault) {
    std::vector<String> dirs;
    const char* home = std::getenv(homeVariable);
    // A variable set to "" counts as unset. With no HOME either, the user's directory is left out.
    if (home && *home) dirs.emplace_back(home);
    else if (const char* h = std::getenv("HOME")) dirs.push_back(String(h) + homeDefault);
    const char* list = std::getenv(listVariable);
    String all = list && *list ? String(list) : String(listDefault);
    int start = 0;
    while (start <= all.length()) {
        int end = all.find(':', start);
        if (end < 0) end = all.length();
        // Empty pieces are skipped: "/a::/b" gives "/a" and "/b".
        if (end > start) dirs.push_back(all.mid(start, end - start));
        start = end + 1;
    }
    return dirs;
}

std::vector<String> dataDirectories() {
    return searchPath("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<String> configDirectories() {
    return searchPath("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
}

// The value of key in the [group] of a desktop-style file; "" when absent.
String iniValue(const String& file, std::string_view group, std::string_view key) {
    String content;
    if (!readWholeFile(file, content)) return String();
    bool inGroup = false;
    int start = 0;
    while (start < content.length()) {
        int end = content.find('\n', start);
        if (end < 0) end = content.length();
        String line = content.mid(start, end - start);
        start = end + 1;
        // The CR must go before the group test, or "[MIME Cache]" in a CRLF file would never
        // match.
        if (line.endsWith("\r")) line = line.left(line.length() - 1);
        if (line.startsWith("[")) {
            // Any other header ends the group, so an Exec under a later "[Desktop Action new]" is
            // not taken for the main one.
            inGroup = line.equals("[" + String(group) + "]");
            continue;
        }
        if (!inGroup) continue;
        // Splits at the first "=" only, so "Exec=env A=1 prog" keeps "env A=1 prog".
        int eq = line.find('=');
        if (eq < 0) continue;
        String name = line.left(eq);
        name.trim();
        if (!name.equals(key)) continue;
        String value = line.mid(eq + 1);
        value.trim();
        return value;
    }
    return String();
}

// Entries of a ";"-separated list.
std::vector<String> listEntries(const String& value) {
    std::vector<String> entries;
    int start = 0;
    while (start < value.length()) {
        int end = value.find(';', start);
        if (end < 0) end = value.length();
        if (end > start) entries.push_back(value.mid(start, end - start));
        start = end + 1;
    }
    return entries;
}

String findDesktopFile(const String& id) {
    // With a slash, an id such as "../x.desktop" would name a file outside the applications
    // directories.
    if (id.find('/') >= 0) return String();
    for (const String& dir : dataDirectories()) {
        String path = dir + "/applications/" + id.view();
        struct stat st {};
        // The first directory holding the id wins, so a user's entry replaces the system's one of
        // the same name.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return String();
}

// The Exec value of an entry usable here: an application that needs no terminal.
String usableExec(const String& id) {
    String file = findDesktopFile(id);
    if (file.isEmpty()) return String();
    if (iniValue(file, "Desktop Entry", "Terminal").equalsIgnoreCase("true")) return String();
    // The search for this id ends here: a user's Hidden entry also switches off the system's copy
    // behind it.
    if (iniValue(file, "Desktop Entry", "Hidden").equalsIgnoreCase("true")) return String();
    return iniValue(file, "Desktop Entry", "Exec");
}

// Order is preference: configuration lists first, then for each data directory its defaults before
// its cache. Repeated ids are kept.
std::vector<String> candidateIds() {
    std::vector<String> ids;
    for (const String& dir : configDirectories())
        for (const String& id : listEntries(iniValue(dir + "/mimeapps.list", "Default Applications", kTextType)))
            ids.push_back(id);
    for (const String& dir : dataDirectories()) {
        for (const String& id :
             listEntries(iniValue(dir + "/applications/mimeapps.list", "Default Applications", kTextType)))
            ids.push_back(id);
        for (const String& id : listEntries(iniValue(dir + "/applications/mimeinfo.cache", "MIME Cache", kTextType)))
            ids.push_back(id);
    }
    return ids;
}
}  // namespace

// Splits and expands in one pass, so blanks in the path never split it: "edit %i --open=%f" with
// "/tmp/a b" gives "edit" and "--open=/tmp/a b". inArg is kept apart from current so that "" in
// quotes still makes an empty argument, while a dropped code makes none.
std::vector<String> expandDesktopExec(const String& exec, const String& path) {
    std::vector<String> args;
    String current;
    bool inArg = false, quoted = false, placed = false;
    auto end = [&] {
        if (inArg) args.push_back(current);
        current.clear();
        inArg = false;
    };
    for (int i = 0; i < exec.length(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < exec.length()) current += exec[++i];
            else current += c;
            continue;
        }
        if (c == '"') {
            quoted = inArg = true;
            continue;
        }
        if (c == ' ' || c == '\t') {
            end();
            continue;
        }
        if (c == '%' && i + 1 < exec.length()) {
            char code = exec[++i];
            if (code == '%') {
                current += '%';
                inArg = true;
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                current += path.view();
                inArg = placed = true;
            }
            continue;
        }
        current += c;
        inArg = true;
    }
    end();
    // Without a file code the path goes last. An empty Exec stays empty, or the path itself would
    // become the program.
    if (!args.empty() && !placed) args.push_back(path);
    return args;
}

std::vector<String> textEditorCommand(const String& path) {
    for (const String& id : candidateIds()) {
        String exec = usableExec(id);
        if (exec.isEmpty()) continue;
        std::vector<String> args = expandDesktopExec(exec, path);
        if (!args.empty()) return args;
    }
    return {};
}

int startTextEditor(const String& path) {
    std::vector<String> args = textEditorCommand(path);
    if (args.empty()) return ENOENT;
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn returns.
    for (String& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Searches PATH when the program name has no slash, and returns the error number instead of
    // setting errno.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc;
    // The editor runs on its own; a thread reaps it so it leaves no zombie.
    std::thread([pid] { int status; ::waitpid(pid, &status, 0); }).detach();
    return 0;
}
