// Real-shaped messages under corpus/: each NAME.eml is read as the message
// window reads it and compared with NAME.expected, whole and in random pieces.
// KESTO_UPDATE_CORPUS=1 rewrites the .expected files (review them before use).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include "MailTestSupport.h"
#include "base/FileStream.h"
#include "base/StringStream.h"

namespace {

std::vector<std::string> corpusFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KESTO_SOURCE_DIR "/tests/mail/corpus"))
        if (entry.path().extension() == ".eml") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Corpus, EveryMessageParsesAsExpected) {
    auto files = corpusFiles();
    ASSERT_GE(files.size(), 24u);
    bool update = std::getenv("KESTO_UPDATE_CORPUS") != nullptr;
    for (const std::string& eml : files) {
        String text = readFileBytes(eml);
        StringStream whole(text);
        String description = describeMessage(whole);
        std::string expectedPath = eml.substr(0, eml.size() - 4) + ".expected";
        if (update) {
            ASSERT_TRUE(writeFileAtomically(expectedPath, description.view()));
            continue;
        }
        EXPECT_EQ(description, readFileBytes(expectedPath)) << eml;
        // The same from a file and from a stream that delivers random pieces.
        FileStream file;
        ASSERT_TRUE(file.open(eml, FileStream::ReadShared));
        EXPECT_EQ(describeMessage(file), description) << eml << " from a file";
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            ChunkedStream pieces(text.view(), -1, seed);
            EXPECT_EQ(describeMessage(pieces), description) << eml << " in pieces, seed " << seed;
        }
        ChunkedStream bytes(text.view(), 1);
        EXPECT_EQ(describeMessage(bytes), description) << eml << " byte by byte";
    }
}

}  // namespace
