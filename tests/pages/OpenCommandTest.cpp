/*
 * Drives OnOpenVideo with a scripted file dialog and checks what the command asks for and what it
 * does with the answer. A test first queues that answer with Cancel or Choose, because OnOpenVideo
 * consumes it during the call. Afterwards it reads the recorded dialog request, the source held by
 * the app, the path label of the repair page and the recorded message boxes. The source and the
 * label are checked together, since they have to name the same file.
 */
#include "ScopedEnvironment.h"
#include "WizardFixture.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QLabel>
#include <filesystem>

namespace {

using platform::MB_ICONWARNING;
using platform::MB_OK;

class OpenCommandTest : public WizardTest {
protected:
    QString Label() const { return RepairView()->m_staticPath->text(); }
};

TEST_F(OpenCommandTest, OffersTheVideoFilterAndAcceptsAnyName) {
    m_dialogs->Cancel();
    m_app->OnOpenVideo();
    // Stops here when no dialog was asked for, as the next line takes a reference to the first
    // request.
    ASSERT_EQ(m_dialogs->Requests().size(), 1u);
    const platform::FileDialogRequest& request = m_dialogs->Requests()[0];
    EXPECT_EQ(request.kind, platform::FileDialogKind::Open);
    // The dialog lets a missing name through, so the command itself has to check it, as the last
    // test here shows.
    EXPECT_FALSE(request.options.fileMustExist);
    EXPECT_TRUE(request.options.defaultExtension.isEmpty());
    EXPECT_TRUE(request.options.filter.startsWith(QStringLiteral("Video Files |*.MP4;*.MOV;*.TS;*.3GP;")));
    EXPECT_TRUE(request.options.filter.contains(QStringLiteral(";*.m4v;")));
    EXPECT_TRUE(request.options.filter.endsWith(QStringLiteral("*.wmv;*.WMV;||")));
}

TEST_F(OpenCommandTest, TheFirstOpenStartsInTheUsersVideosFolderElseTheHomeFolder) {
    // Both variables point into the test's own directory, so the result does not depend on the
    // folders of whoever runs it.
    const std::filesystem::path home = m_dir / "home", config = m_dir / "config";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(config);
    const testsupport::ScopedEnvironment homeVariable("HOME", home.c_str());
    const testsupport::ScopedEnvironment configVariable("XDG_CONFIG_HOME", config.c_str());
    // Cancelling leaves no source behind, so each call counts as a first open again.
    const auto firstOpenStartsIn = [this] {
        m_dialogs->Cancel();
        m_app->OnOpenVideo();
        return m_dialogs->Requests().back().options.initialFolder.toStdString();
    };
    // Never the program's own folder, where its tools lie.
    EXPECT_EQ(firstOpenStartsIn(), home.string());  // no videos folder yet
    std::filesystem::create_directories(home / "Videos");
    EXPECT_EQ(firstOpenStartsIn(), (home / "Videos").string());
    // The folder the desktop names as the user's videos folder, in the user's language.
    std::filesystem::create_directories(home / "Filme");
    // $HOME in the entry stands for the home folder set above. The entry wins although home/Videos
    // still exists.
    testsupport::writeFile(config / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(firstOpenStartsIn(), (home / "Filme").string());
}

TEST_F(OpenCommandTest, AChosenFileBecomesTheSourceAndIsShown) {
    const QString clip = MakeFile("holiday clip.MOV", "data");
    m_dialogs->Choose(clip);
    m_app->OnOpenVideo();
    EXPECT_EQ(m_app->SourcePath(), clip);
    // The extension comes without its dot and keeps its case: "MOV", not "mov".
    EXPECT_EQ(m_app->SourceExt(), QStringLiteral("MOV"));
    EXPECT_EQ(Label(), clip);
    EXPECT_TRUE(m_boxes->Records().empty());
}

TEST_F(OpenCommandTest, CancelKeepsWhatWasChosenBefore) {
    const QString initial = Label();
    m_dialogs->Cancel();
    m_app->OnOpenVideo();
    EXPECT_TRUE(m_app->SourcePath().isEmpty());
    EXPECT_EQ(Label(), initial);

    const QString clip = MakeFile("a.mp4", "x");
    m_dialogs->Choose(clip);
    m_app->OnOpenVideo();
    m_dialogs->Cancel();
    m_app->OnOpenVideo();
    EXPECT_EQ(m_app->SourcePath(), clip);
    EXPECT_EQ(Label(), clip);
}

TEST_F(OpenCommandTest, ANameThatDoesNotExistIsReportedTrimmedAndNotTaken) {
    const QString missing = QString::fromStdString((m_dir / "missing.mkv").string());
    // The second pass runs on the state the first one left, so the boxes add up to two, one for
    // each pass.
    for (const bool chosenBefore : {false, true}) {
        const QString earlier = chosenBefore ? MakeFile("earlier.mp4", "x") : QString();
        if (chosenBefore) {
            m_dialogs->Choose(earlier);
            m_app->OnOpenVideo();
        }
        const QString shownBefore = Label();
        const QString extensionBefore = m_app->SourceExt();
        // Two blanks before and one after the name; the message must show the path without them.
        m_dialogs->Choose(QStringLiteral("  ") + missing + QStringLiteral(" "));
        m_app->OnOpenVideo();

        ASSERT_FALSE(m_boxes->Records().empty());
        EXPECT_EQ(m_boxes->Records().back().text, missing + QStringLiteral(" file does not exists.")) << chosenBefore;
        EXPECT_EQ(m_boxes->Records().back().style, MB_OK | MB_ICONWARNING);
        // The page and the source still agree: both are what was chosen before.
        EXPECT_EQ(m_app->SourcePath(), earlier) << chosenBefore;
        EXPECT_EQ(m_app->SourceExt(), extensionBefore) << chosenBefore;
        EXPECT_EQ(Label(), shownBefore) << chosenBefore;
        if (chosenBefore) {
            EXPECT_EQ(Label(), earlier);
        }
    }
    EXPECT_EQ(m_boxes->Records().size(), 2u);
}

}  // namespace
