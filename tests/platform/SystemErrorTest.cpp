#include "platform/SystemError.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace {
bool unknownAndKnownTexts() {
    String known = systemErrorText(ENOENT);
    return systemErrorText(99999).equals("Errore n. 99999") && systemErrorText(-5).equals("Errore n. -5") &&
           !known.isEmpty() && !known.startsWith("Errore n.");
}
}  // namespace

// An error number the system has no text for reads "Errore n. " + number in
// every locale, also in the user's Italian one, whose C library says
// "Errore sconosciuto" instead.
TEST(SystemError, UnknownNumberGivesItsOwnTextInTheUserLocale) {
    // The Italian locale, compiled beside the test when the machine has its
    // source. The text's locale is taken at its first use, so the check runs
    // in a child process of its own, forked before this process's first use.
    if (!std::filesystem::exists("/usr/share/i18n/locales/it_IT")) {
        EXPECT_TRUE(unknownAndKnownTexts());
        GTEST_SKIP() << "no it_IT locale source";
    }
    TempDir dir;
    std::string command = "localedef -i it_IT -f UTF-8 " + dir.file("it_IT.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        EXPECT_TRUE(unknownAndKnownTexts());
        GTEST_SKIP() << "localedef failed";
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("LOCPATH", dir.path().c_str(), 1);
        setenv("LC_ALL", "it_IT.UTF-8", 1);
        _exit(unknownAndKnownTexts() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(unknownAndKnownTexts());
}
