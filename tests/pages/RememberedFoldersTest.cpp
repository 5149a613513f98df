// The file dialogs start where the user was last: Open in the last source's folder, Browse in the
// last destination's folder or else the source's; both are kept in the profile for the next run.
#include "WizardFixture.h"
#include "pages/SaveOptionView.h"

#include <QDir>
#include <filesystem>

namespace {

class RememberedFoldersTest : public WizardTest {
protected:
    QString Folder(const std::string& name) const {
        std::filesystem::create_directories(m_dir / name);
        return QString::fromStdString((m_dir / name).string());
    }
    QString FileIn(const std::string& folder, const std::string& name) const {
        Folder(folder);
        return MakeFile(folder + "/" + name, "data");
    }
    // Where the next Open and Browse dialogs start (both cancelled).
    QString OpenStartsIn() {
        m_dialogs->Cancel();
        m_app->OnOpenVideo();
        return m_dialogs->Requests().back().options.initialFolder;
    }
    QString BrowseStartsIn() {
        m_dialogs->Cancel();
        SaveView()->OnBrowse();
        return m_dialogs->Requests().back().options.initialFolder;
    }
    void Open(const QString& path) {
        m_dialogs->Choose(path);
        m_app->OnOpenVideo();
    }
    void Browse(const QString& path) {
        m_dialogs->Choose(path);
        SaveView()->OnBrowse();
    }
    // The program ends and starts again with the same profile.
    void Restart() {
        m_app.reset();
        m_app = std::make_unique<COrvane_Video_RecoveryApp>(*m_windows);
        ASSERT_TRUE(m_app->InitInstance());
    }
};

TEST_F(RememberedFoldersTest, OpenStartsInTheFolderOfTheLastSourceAlsoAfterARestart) {
    EXPECT_EQ(OpenStartsIn(), QString());  // the desktop's choice the first time
    Open(FileIn("camera", "a.mp4"));
    EXPECT_EQ(OpenStartsIn(), Folder("camera"));

    // A name that does not exist is no source; dropping one is.
    Open(QString::fromStdString((m_dir / "elsewhere" / "gone.mp4").string()));
    EXPECT_EQ(OpenStartsIn(), Folder("camera"));
    m_app->OnDropVideo(FileIn("phone", "b.mov"));
    EXPECT_EQ(OpenStartsIn(), Folder("phone"));

    Restart();
    EXPECT_EQ(OpenStartsIn(), Folder("phone"));
    // A folder that has gone since is no place to start.
    std::filesystem::remove_all(m_dir / "phone");
    EXPECT_EQ(OpenStartsIn(), QString());
}

TEST_F(RememberedFoldersTest, BrowseStartsInTheLastDestinationFolderElseTheSourceFolder) {
    EXPECT_EQ(BrowseStartsIn(), QString());  // nothing chosen yet
    Open(FileIn("camera", "a.mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("camera"));

    Browse(Folder("saved") + QStringLiteral("/clip"));
    EXPECT_EQ(SaveView()->m_strDestPath, Folder("saved") + QStringLiteral("/clip_(recovered).mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("saved"));
    Open(FileIn("phone", "b.mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("saved"));  // a new source does not move it

    Restart();
    EXPECT_EQ(BrowseStartsIn(), Folder("saved"));
    std::filesystem::remove_all(m_dir / "saved");
    Open(FileIn("phone", "b.mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("phone"));
}

}  // namespace
