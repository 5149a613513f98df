/*
 * Puts the program at a made-up path inside a temporary folder and checks the paths that are
 * derived from it, along with the GUID text used for new names. The program's path is state held
 * outside the fixture, so a test sets it before asking for the working folder or a tool and
 * TearDown resets it.
 */
#include "TempDir.h"
#include "platform/ProgramPaths.h"
#include "workflow/PathRules.h"

#include <QRegularExpression>
#include <QSet>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class PathRulesTest : public ::testing::Test {
protected:
    // Only the path is set and no program file is made, so the folder above it may be missing too.
    void UseProgramAt(const std::filesystem::path& program) {
        platform::SetProgramFilePathForTesting(QString::fromStdString(program.string()));
    }
    // Without this the next test would start with a path into this test's folder.
    void TearDown() override { platform::SetProgramFilePathForTesting(QString()); }
    testsupport::TempDir m_dir;
};

// The size is 32 digits, 4 hyphens and 2 braces, 38 in all. The set drops duplicates, so it
// reaches 50 only if no GUID came twice.
TEST_F(PathRulesTest, GuidsAreBracedUpperCaseRegistryTextAndNew) {
    const QRegularExpression form(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString guid = NewGuidString();
        EXPECT_EQ(guid.size(), 38);
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50);
}

TEST_F(PathRulesTest, WorkingFolderIsTheProgramFolderWithTrailingSeparatorAndIsCreated) {
    const auto folder = m_dir / "not-yet-there";
    UseProgramAt(folder / "orvane-video-repair");
    QString working;
    const int length = GetWorkingFolder(working);
    EXPECT_EQ(working.toStdString(), folder.string() + "/");
    EXPECT_EQ(length, working.size());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(PathRulesTest, OverLongWorkingFolderLeavesTheBufferUntouched) {
    // 260 characters are still taken; one more is not.
    for (const auto& [extra, accepted] : {std::pair{0, true}, std::pair{1, false}}) {
        std::string folder = m_dir.path().string() + "/";
        // Fills the path up to the limit: if the folder so far has 20 characters, 260 - 20 - 1 =
        // 239 letters and the closing slash make 260, and extra makes 261. The subtraction is
        // unsigned, so the temporary folder's path must be shorter than the limit.
        folder += std::string(static_cast<std::size_t>(kMaxPathLength) - folder.size() - 1 + extra, 'a') + "/";
        UseProgramAt(std::filesystem::path(folder) / "program");
        // A marker text, which shows whether a refused call wrote to the buffer.
        QString working = QStringLiteral("unchanged");
        const int length = GetWorkingFolder(working);
        if (accepted) {
            EXPECT_EQ(length, kMaxPathLength);
            EXPECT_EQ(working.toStdString(), folder);
        } else {
            EXPECT_EQ(length, 0);
            EXPECT_EQ(working, QStringLiteral("unchanged"));
        }
    }
}

// Unlike GetWorkingFolder, asking for a tool's path must not create the folder.
TEST_F(PathRulesTest, ToolPathLiesBesideTheProgramAndCreatesNothing) {
    const auto folder = m_dir / "absent";
    UseProgramAt(folder / "orvane-video-repair");
    EXPECT_EQ(GetToolPath(ToolFileName(QStringLiteral("ZMTE"))).toStdString(),
              (folder / ("ZMTE" + platform::ExecutableSuffix().toStdString())).string());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
