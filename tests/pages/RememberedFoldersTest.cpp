// The file dialogs start where the user was last: Open in the last source's folder, Browse in the
// last destination's folder or else the source's; both are kept in the profile for the next run.
#include "ScopedEnvironment.h"
#include "WizardFixture.h"
#include "pages/SaveOptionView.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QSettings>
#include <filesystem>

namespace {

class RememberedFoldersTest : public WizardTest {
protected:
    // Where Open starts before any source: the user's home folder, here one without videos folder.
    QString Home() const { return Folder("home"); }
    const testsupport::ScopedEnvironment m_home{"HOME", (m_dir / "home").c_str()};
    const testsupport::ScopedEnvironment m_config{"XDG_CONFIG_HOME", (m_dir / "config").c_str()};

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
    // Save into the destination in the box, of the source as it is.
    void Save() {
        InstallTool(QStringLiteral("ZMTS"));
        InstallTool(QStringLiteral("ZMTD"));
        SaveView()->OnSave();
    }
    // The program ends and starts again with the same profile.
    void Restart() {
        m_app.reset();
        m_app = std::make_unique<COrvane_Video_RecoveryApp>(*m_windows);
        ASSERT_TRUE(m_app->InitInstance());
    }
};

TEST_F(RememberedFoldersTest, OpenStartsInTheFolderOfTheLastSourceAlsoAfterARestart) {
    EXPECT_EQ(OpenStartsIn(), Home());  // the home folder the first time, which has no videos folder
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
    EXPECT_EQ(OpenStartsIn(), Home());
}

TEST_F(RememberedFoldersTest, BrowseStartsInTheFolderOfTheLastSaveElseTheSourceFolder) {
    EXPECT_EQ(BrowseStartsIn(), QString());  // nothing chosen yet
    Open(FileIn("camera", "a.mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("camera"));

    Browse(Folder("saved") + QStringLiteral("/clip"));
    EXPECT_EQ(SaveView()->m_strDestPath, Folder("saved") + QStringLiteral("/clip_(recovered).mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("camera"));  // chosen, not yet saved into
    Save();
    EXPECT_EQ(m_boxes->Texts().last(), QStringLiteral("File Saved Successfully."));
    EXPECT_EQ(BrowseStartsIn(), Folder("saved"));
    Open(FileIn("phone", "b.mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("saved"));  // a new source does not move it

    Restart();
    EXPECT_EQ(BrowseStartsIn(), Folder("saved"));
    std::filesystem::remove_all(m_dir / "saved");
    Open(FileIn("phone", "b.mp4"));
    EXPECT_EQ(BrowseStartsIn(), Folder("phone"));
}

TEST_F(RememberedFoldersTest, AFailedSaveOrASystemFolderIsNeverRememberedNorOffered) {
    Open(FileIn("camera", "a.mp4"));
    // A save that fails, into a folder that is not there, leaves the start where it was.
    Browse(Folder("camera") + QStringLiteral("/not there/clip"));
    Save();
    EXPECT_TRUE(m_boxes->Texts().last().startsWith(QStringLiteral("The repaired video file could not be saved to ")));
    EXPECT_EQ(BrowseStartsIn(), Folder("camera"));

    // A folder of the system is refused as a destination, chosen or typed, and never remembered.
    const QString refused =
        QStringLiteral(" lies in a folder of the system (such as /proc, /sys or /dev), where no video can be saved.\nPlease choose another folder.");
    const QString before = SaveView()->m_strDestPath;
    Browse(QStringLiteral("/proc/nope"));
    ASSERT_FALSE(m_boxes->Records().empty());
    EXPECT_EQ(m_boxes->Records().back().text, QStringLiteral("/proc/nope_(recovered).mp4") + refused);
    EXPECT_EQ(m_boxes->Records().back().style, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_EQ(SaveView()->m_strDestPath, before);
    const std::size_t boxes = m_boxes->Records().size();
    SaveView()->m_editDest->setText(QStringLiteral("/proc/nope/clip.mp4"));
    Save();
    ASSERT_EQ(m_boxes->Records().size(), boxes + 1);  // no progress, no other message
    EXPECT_EQ(m_boxes->Records().back().text, QStringLiteral("/proc/nope/clip.mp4") + refused);
    EXPECT_EQ(BrowseStartsIn(), Folder("camera"));

    // Remembered by an earlier version, such folders are not offered; neither is one that has gone.
    for (const QString& remembered : {QStringLiteral("/proc"), QStringLiteral("/proc/self"), QStringLiteral("/sys"),
                                      QStringLiteral("/dev"), Folder("camera") + QStringLiteral("/gone")}) {
        SCOPED_TRACE(remembered.toStdString());
        QSettings().setValue(QStringLiteral("Settings/LastDestinationFolder"), remembered);
        QSettings().setValue(QStringLiteral("Settings/LastSourceFolder"), remembered);
        Restart();
        m_app->SetSource(FileIn("camera", "a.mp4"), m_app->SourceExt());
        EXPECT_EQ(BrowseStartsIn(), Folder("camera"));
        EXPECT_EQ(OpenStartsIn(), Home());
    }
}

}  // namespace
