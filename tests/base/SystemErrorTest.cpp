#include "platform/SystemError.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

// An error number the system has no text for reads "Errore n. " + number in
// every locale, also in the user's Italian one, whose C library says
// "Errore sconosciuto" instead.
TEST(SystemError, UnknownNumberGivesItsOwnTextInTheUserLocale) {
    TempDir dir;
    // Compile the Italian locale beside the test when the machine has its
    // source; the error text is taken from the locale set at its first use.
    if (std::filesystem::exists("/usr/share/i18n/locales/it_IT")) {
        std::string command = "localedef -i it_IT -f UTF-8 " + dir.file("it_IT.UTF-8") + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", dir.path().c_str(), 1);
            setenv("LC_ALL", "it_IT.UTF-8", 1);
        }
    }
    EXPECT_EQ(systemErrorText(99999).str(), "Errore n. 99999");
    EXPECT_EQ(systemErrorText(-5).str(), "Errore n. -5");
    String known = systemErrorText(ENOENT);
    EXPECT_FALSE(known.isEmpty());
    EXPECT_FALSE(known.startsWith("Errore n."));
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
}
