/*
 * Checks the empty files made under TMPDIR, which take over the extension of a source name only
 * when it is short and harmless in a path.
 */
#include "base/TempFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

TEST(TempFile, KeepsOnlyAPlainExtension) {
    TempDir dir;
    setenv("TMPDIR", dir.path().c_str(), 1);
    struct { const char* source; const char* extension; } cases[] = {
        {"report.pdf", ".pdf"},
        {"archive.tar.gz", ".gz"},
        {"noextension", ""},
        {"", ""},
        {"evil./../../etc/passwd", ""},
        {"x.a\x01", ""},
        {"x.averyveryverylongextension", ""},
    };
    for (auto& c : cases) {
        // A source name with path parts must neither move the file out of the directory nor leave
        // an extension.
        String made = makeTempFile(c.source);
        ASSERT_FALSE(made.isEmpty()) << c.source;
        std::filesystem::path p(made.str());
        EXPECT_EQ(p.parent_path().string(), dir.path()) << c.source;
        EXPECT_TRUE(p.filename().string().rfind("gol", 0) == 0) << made.str();
        EXPECT_EQ(p.extension().string() == "" ? std::string() : p.extension().string(),
                  std::string(c.extension)) << c.source;
        EXPECT_TRUE(std::filesystem::is_regular_file(p));
        EXPECT_EQ(std::filesystem::file_size(p), 0u);
    }
    // The same source twice must give two names, so that neither caller gets the other's file.
    EXPECT_NE(makeTempFile("a.pdf"), makeTempFile("a.pdf"));
    unsetenv("TMPDIR");
}
