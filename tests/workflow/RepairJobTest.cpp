/*
 * Drives the wizard's repair from the chosen source to the save page or a message box, with the
 * tools installed by the fixture. The tests compare the bar's positions, the box texts and the
 * files left in the program's folder. The positions tell how far a job came: 10 comes before the
 * source is opened, 40 once the working copy exists, and 70 to 100 belong to the repair tool. A
 * failed job stays on the repair page, and the working copy must be gone however the job ends.
 */
#include "FileSizeLimit.h"
#include "WizardFixture.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPaths.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/WorkingFiles.h"
#include "workflow/DlgProgress.h"
#include "workflow/InstanceGuard.h"
#include "workflow/WizardFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::MB_ICONINFORMATION;
using platform::MB_OK;
using platform::MB_ICONWARNING;

using RepairJobTest = WizardTest;

TEST_F(RepairJobTest, WithoutASourceItAsksForOne) {
    // With the tools in place, the missing source is the only thing left to complain about.
    InstallRepairTools();
    m_app->OnRepair();
    ASSERT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, QStringLiteral("Please add corrupt video file to repair."));
    EXPECT_EQ(m_boxes->Records()[0].style, MB_OK | MB_ICONINFORMATION);
    EXPECT_TRUE(OnRepairPage());
}

// One row per set of installed tools. With neither there, the engine alone is named, so a user
// sees one box and not two.
struct MissingToolCase {
    const char* installed;  // nullptr: neither
    const char* reported;
};

TEST_F(RepairJobTest, AMissingEngineOrRepairToolIsNamedByItsFullPath) {
    const MissingToolCase cases[] = {{nullptr, "ZMTE"}, {"ZMTR", "ZMTE"}, {"ZMTE", "ZMTR"}};
    SelectSource(MakeFile("clip.mp4", "data"));
    for (const MissingToolCase& test : cases) {
        SCOPED_TRACE(test.reported);
        // Clears what the row before installed; removing a file that is not there is no error.
        for (const char* tool : {"ZMTE", "ZMTR"}) std::filesystem::remove(m_dir / "bin" / tool);
        if (test.installed) InstallTool(QString::fromLatin1(test.installed));
        const std::size_t before = m_boxes->Records().size();
        m_app->OnRepair();
        ASSERT_EQ(m_boxes->Records().size(), before + 1);
        EXPECT_EQ(m_boxes->Records().back().text, ProgramFolder() + QLatin1Char('/') + QString::fromLatin1(test.reported) +
                                                      QStringLiteral(" not found.\nPlease check whether software is properly installed."));
        EXPECT_EQ(m_boxes->Records().back().style, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(m_app->ProgressDialog(), nullptr);  // no dialog was shown
        EXPECT_TRUE(OnRepairPage());
    }
}

TEST_F(RepairJobTest, CompleteRepairShowsItsProgressLeavesNoCopyAndMovesToTheSavePage) {
    InstallRepairTools();
    SelectSource(MakeFile("clip.mp4", std::string(513, 'x')));
    // The repair tool stand-in reports 50 and 100 of its share.
    EXPECT_EQ(Repair(), (std::vector<int>{10, 40, 70, 85, 100}));
    EXPECT_TRUE(m_boxes->Records().empty());
    EXPECT_TRUE(OnSavePage());
    // The path can still be asked for after the copy itself was removed.
    EXPECT_TRUE(m_app->TempFilePath().startsWith(ProgramFolder() + QLatin1Char('/')));
    EXPECT_TRUE(m_app->TempFilePath().endsWith(QStringLiteral("}.mp4")));
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
}

// The working name is always the GUID, a dot and the source's extension, so a source without one
// gives a name ending in "}.". An empty source passes through the same positions as a full one.
TEST_F(RepairJobTest, AnEmptySourceAndANameWithoutExtensionStillRepair) {
    InstallRepairTools();
    SelectSource(MakeFile("noextension", ""));
    EXPECT_EQ(Repair(), (std::vector<int>{10, 40, 70, 85, 100}));
    EXPECT_TRUE(m_app->TempFilePath().endsWith(QStringLiteral("}.")));
    EXPECT_TRUE(OnSavePage());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

TEST_F(RepairJobTest, EachRepairUsesANewTemporaryName) {
    InstallRepairTools();
    SelectSource(MakeFile("clip.mov", "abc"));
    Repair();
    const QString first = m_app->TempFilePath();
    // Going back keeps the chosen source, so the second repair needs no new selection.
    PressBack();
    Repair();
    EXPECT_NE(first, m_app->TempFilePath());
    EXPECT_TRUE(OnSavePage());
}

TEST_F(RepairJobTest, AMissingSourceIsReportedAndTheWizardStays) {
    InstallRepairTools();
    SelectSource(QString::fromStdString((m_dir / "gone.mp4").string()));
    // The job ends at 10, before a working copy is made, so there is no 40.
    EXPECT_EQ(Repair(), std::vector<int>{10});
    ASSERT_EQ(m_boxes->Texts().size(), 1);
    EXPECT_EQ(m_boxes->Texts()[0], m_app->SourcePath() + QStringLiteral(" could not be opened.\nPlease check that the file exists and is not in use."));
    EXPECT_EQ(m_boxes->Records()[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(OnRepairPage());
}

// Both rows fail at the same step and give the same first line; only the advice after it differs.
// It must fit the cause, since a writable folder does not help against a name that is too long.
TEST_F(RepairJobTest, ATemporaryFileThatCannotBeCreatedIsReportedWithItsCauseAndTheWizardStays) {
    struct Case {
        const char* name;
        std::string source;
        bool folderUnwritable;
        QString cause;
    };
    // In the second row the source's name has 242 characters, which common file systems allow with
    // their limit of 255. The working name would have 38 for the GUID, 1 for the dot and 240 for
    // the extension, 279 in all.
    const Case cases[] = {
        {"unwritable folder", "clip.mp4", true, QStringLiteral("Please check that the program's folder is writable.")},
        // A legal name whose extension alone is longer than a working name may be.
        {"long extension", "x." + std::string(240, 'e'), false,
         QStringLiteral("Its name is too long: please rename the video so that its extension is shorter.")},
    };
    InstallRepairTools();
    const QString blocker = MakeFile("blocker", "");
    for (const Case& c : cases) {
        SelectSource(MakeFile(c.source, "abc"));
        // Once the engine has been found, the program's folder moves below a plain file, where it
        // can be neither made nor written (even by root). The job asks for the folder only after
        // its first progress report, which the dialog handles after this.
        if (c.folderUnwritable)
            OnceDialogRuns([blocker](CDlgProgress*) {
                platform::SetProgramFilePathForTesting(blocker + QStringLiteral("/bin/orvane-video-repair"));
            });
        const qsizetype shownBefore = m_boxes->Texts().size();
        EXPECT_EQ(Repair(), std::vector<int>{10}) << c.name;
        ASSERT_EQ(m_boxes->Texts().size(), shownBefore + 1) << c.name;
        EXPECT_EQ(m_boxes->Texts().last(), m_app->TempFilePath() + QStringLiteral(" could not be created.\n") + c.cause) << c.name;
        // The path must lie in the folder the program had when the copy was tried. In the first
        // row this also proves that the folder was moved in time.
        EXPECT_TRUE(m_app->TempFilePath().startsWith((c.folderUnwritable ? blocker + QStringLiteral("/bin") : ProgramFolder()) +
                                                         QStringLiteral("/{")))
            << c.name;
        EXPECT_TRUE(OnRepairPage()) << c.name;
        // The next row has to find the tools again, so the program goes back to its own folder.
        platform::SetProgramFilePathForTesting(ProgramFolder() + QStringLiteral("/orvane-video-repair"));
    }
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

TEST_F(RepairJobTest, AReadErrorIsReportedAndLeavesNoCopy) {
    InstallRepairTools();
    std::filesystem::create_directory(m_dir / "folder.mp4");  // opens, but cannot be read
    SelectSource(QString::fromStdString((m_dir / "folder.mp4").string()));
    // The 40 shows that the copy was already created when the read failed, so there was something
    // to clean up. Without a 70 the repair tool was not reached.
    EXPECT_EQ(Repair(), (std::vector<int>{10, 40}));
    ASSERT_EQ(m_boxes->Texts().size(), 1);
    EXPECT_EQ(m_boxes->Texts()[0], m_app->SourcePath() + QStringLiteral(" could not be read.\nPlease check that the file exists and is not in use."));
    EXPECT_TRUE(OnRepairPage());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

TEST_F(RepairJobTest, AWriteErrorIsReportedAndLeavesNoCopy) {
    InstallRepairTools();
    SelectSource(MakeFile("big.mp4", std::string(4 * 1024 * 1024, 'v')));
    std::vector<int> positions;
    {
        // The limit holds only within this scope and is lifted before the checks. The copy is to
        // have 4 MB and breaks off at 1 MB.
        const testsupport::FileSizeLimit limit(1024 * 1024);  // below the source's size
        positions = Repair();
    }
    // The bar may have moved on with the copy before the disk filled up, never to the end.
    ASSERT_GE(positions.size(), 2u);
    // How many steps come between 40 and the failure depends on timing, so only the first two are
    // compared exactly; the rest must rise and stay below 100.
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 2), (std::vector<int>{10, 40}));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LT(positions.back(), 100);
    ASSERT_EQ(m_boxes->Texts().size(), 1);
    EXPECT_EQ(m_boxes->Texts()[0], m_app->TempFilePath() + QStringLiteral(" could not be written.\nPlease check that the program's folder is writable and the disk is not full."));
    EXPECT_TRUE(OnRepairPage());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

TEST_F(RepairJobTest, TheWorkingCopyIsTheOwnersOnlyAndAmongTheFilesTheProgramRemovesAtItsEnd) {
    InstallRepairTools();
    // Under this mask a file created with the usual 0666 would come out as 0644, so 0600 shows
    // that the program asked for a private file. The mask belongs to the whole process and is put
    // back after the job.
    const mode_t previousMask = ::umask(022);
    SelectSource(MakeFile("private.mp4", std::string(5000, 'p')));
    ::chmod(m_app->SourcePath().toLocal8Bit().constData(), 0600);
    // Stays -1 if position 40 is not reported or the file is not found, which cannot pass for a
    // mode.
    int mode = -1;
    bool removedAtTheEnd = false;
    OnceDialogRuns([&](CDlgProgress* dialog) {
        // Connected while the dialog runs, ahead of position 40. The slot writes to the test's own
        // variables, which outlive the job because OnRepair returns first.
        QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [&](int position) {
            if (position != 40) return;  // the copy exists from here until the job ends
            struct stat status {};
            // The bits of 0777 are the permissions; st_mode holds the file's type as well.
            if (::stat(m_app->TempFilePath().toLocal8Bit().constData(), &status) == 0) mode = static_cast<int>(status.st_mode & 0777);
            platform::RemoveAllWorkingFiles();  // as on SIGTERM or at the session's end
            removedAtTheEnd = !QFile::exists(m_app->TempFilePath());
        });
    });
    m_app->OnRepair();
    ::umask(previousMask);
    EXPECT_EQ(mode, 0600);
    EXPECT_TRUE(removedAtTheEnd);
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

// The same folder is met by two starts: one without a guard, which must remove nothing, and one
// with it, which must remove the leftovers and nothing else.
TEST_F(RepairJobTest, AtStartTheInstanceHoldingTheGuardRemovesOnlyTheWorkingCopiesAnEarlierRunLeft) {
    const QString guid = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    // A working copy, and the repair tool's temporary file of one, which a killed tool leaves.
    const QStringList leftovers = {guid + QStringLiteral(".mp4"), guid + QStringLiteral("."), guid + QStringLiteral(".MOV"),
                                   QLatin1Char('.') + guid + QStringLiteral(".mp4.zmtr-123456789"),
                                   QLatin1Char('.') + guid + QStringLiteral("..zmtr-7")};
    // Each of these misses the pattern by a detail: a lower-case GUID, one with 11 digits in its
    // last group, something after the extension or before the brace, no dot at all, or a tool file
    // without its leading dot, its GUID or a number made of digits alone.
    const QStringList others = {guid.toLower() + QStringLiteral(".mp4"), QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F}.mp4"),
                                guid + QStringLiteral(".mp4.part"), QStringLiteral("x") + guid + QStringLiteral(".mp4"),
                                guid, QStringLiteral("notes.txt"), QLatin1Char('.') + guid + QStringLiteral(".mp4.zmtr-"),
                                QLatin1Char('.') + guid + QStringLiteral(".mp4.zmtr-12x"), QStringLiteral(".notes.txt.zmtr-1"),
                                guid + QStringLiteral(".mp4.zmtr-1")};
    for (const QString& name : leftovers + others) testsupport::writeFile((ProgramFolder() + QLatin1Char('/') + name).toStdString(), "x");
    // A folder listing omits names that start with a dot unless asked for hidden files, so these
    // are fetched separately. Sorting makes the comparison independent of the order.
    const auto filesNow = [this] {
        QStringList files = FilesLeftInProgramFolder() + QDir(ProgramFolder()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    };
    QStringList everything = leftovers + others;
    everything.sort();
    QStringList kept = others;
    kept.sort();

    RestartWizard();  // no guard: another instance may be using them
    EXPECT_EQ(filesNow(), everything);

    // The process id in the name keeps test programs that run at the same time from meeting each
    // other's guard.
    const platform::SingleInstanceGuard guard(QString::fromStdString((m_dir / ".lock").string()),
                                              QStringLiteral("orvane-test-") + QString::number(::getpid()) + QStringLiteral("-leftovers"));
    ASSERT_FALSE(guard.AnotherInstanceRunning());
    // Set before the restart, because the cleaning happens as the wizard starts. The wizard is
    // given only a pointer to this local guard, so it is taken back before the guard goes out of
    // scope.
    SetInstanceGuard(&guard);
    RestartWizard();
    SetInstanceGuard(nullptr);
    EXPECT_EQ(filesNow(), kept);
}

TEST_F(RepairJobTest, TheSourceIsNeverChanged) {
    InstallRepairTools();
    const std::string bytes(5000, 'q');
    SelectSource(MakeFile("clip.ts", bytes));
    Repair();
    // Compares the whole content after a full run, so a change by the copy or by the tool would
    // show.
    EXPECT_EQ(testsupport::readFile(m_dir / "clip.ts"), bytes);
}

}  // namespace
