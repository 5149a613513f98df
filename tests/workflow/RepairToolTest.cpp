// The repair job's second part: the repair tool run on the source, with a stand-in that says and
// does what each test scripts (see tests/support/ZmtrStandIn.cpp).
#include "WizardFixture.h"
#include "platform/MessageBox.h"
#include "workflow/DlgProgress.h"
#include "workflow/PathRules.h"
#include "workflow/VideoFilter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <filesystem>
#include <sys/stat.h>

namespace {

using platform::IDNO;
using platform::IDYES;
using platform::MB_ICONINFORMATION;
using platform::MB_OK;
using platform::MB_YESNO;
using platform::MB_ICONWARNING;
using platform::MB_ICONQUESTION;

// Drives the wizard's whole repair against a scripted tool. A test writes the script, calls
// Repair(), which returns once the job is over, and then looks at the page shown, the message
// boxes, the arguments the tool got and the files left in the program's folder. The tool's exit
// status and its JSON, a report on "out" or a refusal on "err", decide between the save page, a
// notice and the question for a reference recording. Message boxes and file dialogs block, so
// their answers are set before Repair() starts. Their records grow through a test, so loops
// compare against a count taken beforehand or look at the last entry.
const char* const kIndexRewritten =
    R"({"verdict": "mended", "container": "mp4", "findings": [{"code": "index_past_end", "text": "The index points past )"
    R"(the end of the file (1204 entries)."}, {"code": "damaged_packets_dropped", "text": "Dropped 1 damaged video packets."}], )"
    R"("streams": [{"type": "video", "codec": "h264"}], "pictures": 1204, "pictures_seen": 1210, "tracks_seen": 1, "duration": 48.2})";
// The adjacent literals join without a line break, so a report stays on one line. That matters
// because a script is read line by line and a test puts "out " in front of the whole report.
const char* const kIndexRebuilt =
    R"({"verdict": "mended", "container": "mp4", "findings": [{"code": "index_missing", "text": "The index (moov) is missing."}, )"
    R"({"code": "index_rebuilt", "text": "Index rebuilt from the data with reference healthy.mp4."}], "streams": [{}], )"
    R"("pictures": 1204, "pictures_seen": 1210, "tracks_seen": 1, "duration": 48.2})";
const char* const kSound =
    R"({"verdict": "healthy", "container": "mp4", "findings": [], "streams": [{}], "pictures": 3, "pictures_seen": 3, )"
    R"("tracks_seen": 1, "duration": 0.1})";
// Holds two script lines: the sentence for people, then, after the line break and a new "err ",
// the refusal with its code. The user of this text adds the first "err " and the final line break.
const char* const kNoIndexReason =
    "No index: the recording ends without its index (moov box), so no player can open it; a healthy recording "
    "from the same camera, given with --reference, would let the index be rebuilt.\nerr "
    R"({"reason": "no_index", "message": "No index: the recording ends without its index (moov box)."})";
const QString kReferenceQuestion = QStringLiteral(
    "The video file has lost its index, so no player can open it.\n"
    "Do you want to choose a healthy recording from the same camera, so that the index can be rebuilt?");

class RepairToolTest : public WizardTest {
protected:
    // The base class goes first, since the tools and the source are set up on what it prepares.
    // The content "damaged bytes" is compared later, when the tool hands back a copy of its input.
    void SetUp() override {
        WizardTest::SetUp();
        InstallRepairTools();
        SelectSource(MakeFile("clip.mp4", "damaged bytes"));
    }
    QString Tool() const { return GetToolPath(QStringLiteral("ZMTR")); }
    // Gives an empty string when the file cannot be opened, so a missing mended file shows up as a
    // failed comparison with the expected bytes.
    QString MendedBytes() const {
        QFile file(m_app->MendedFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
};

TEST_F(RepairToolTest, AMendedVideoIsKeptInTheWorkingFolderWithItsSummaryAndTheToolsProgressDrivesTheBar) {
    RepairToolScript(std::string("out progress 30\nout progress 60\nout a line the wizard ignores\noutput MENDED\nout progress 100\nout ") +
                     kIndexRewritten + "\nexit 0\n");
    // The tool's own 0 to 100 fills the last part of the bar, from 70 to 100: its 30 shows as 70 +
    // 30 * 0.3 = 79, its 60 as 88 and its 100 as 100. The line that is not progress moves nothing.
    EXPECT_EQ(Repair(), (std::vector<int>{10, 40, 70, 79, 88, 100}));
    EXPECT_TRUE(m_boxes->Records().empty());
    EXPECT_TRUE(OnSavePage());
    EXPECT_EQ(m_app->RepairSummary(), QStringLiteral("Index rewritten: 1,204 of 1,210 pictures kept."));
    EXPECT_EQ(MendedBytes(), QStringLiteral("MENDED"));
    EXPECT_EQ(m_app->VideoToSave(), m_app->MendedFilePath());

    // The tool got the working copy, the source it copies and a new working name, by an argument vector.
    const auto runs = RepairToolRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The working copy is the last argument but one and the mended file the last; other tests pick
    // them out by counting from the end. By common convention "--" ends the options, so a path
    // that begins with a dash is still read as a path.
    const std::vector<std::string> expected{"--copy-of", m_app->SourcePath().toStdString(), "--no-healthy-copy", "--progress", "--",
                                            m_app->TempFilePath().toStdString(), m_app->MendedFilePath().toStdString()};
    // The comparison starts at the second entry and covers order as well as content, so an added
    // or moved option fails here.
    EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 1, runs[0].end()), expected);
    EXPECT_TRUE(m_app->MendedFilePath().startsWith(ProgramFolder() + QStringLiteral("/{")));
    EXPECT_TRUE(m_app->MendedFilePath().endsWith(QStringLiteral("}.mp4")));
    EXPECT_NE(m_app->MendedFilePath(), m_app->TempFilePath());
    // The mended file is the sole one left, which shows that the working copy is gone by the time
    // the save page is up.
    EXPECT_EQ(FilesLeftInProgramFolder(), QStringList{QFileInfo(m_app->MendedFilePath()).fileName()});
}

TEST_F(RepairToolTest, ASoundVideoIsSavedFromTheSourceAndTheToolsCopyIsDeleted) {
    // The script writes an output file although the verdict is healthy. The wizard must go by the
    // verdict: it drops that file and saves from the source.
    RepairToolScript(std::string("output COPY\nout ") + kSound + "\n");
    Repair();
    EXPECT_TRUE(OnSavePage());
    EXPECT_EQ(m_app->RepairSummary(), QStringLiteral("No damage found: the video is saved as it is."));
    EXPECT_TRUE(m_app->MendedFilePath().isEmpty());
    EXPECT_EQ(m_app->VideoToSave(), m_app->SourcePath());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
}

TEST_F(RepairToolTest, TheToolReadsTheWorkingCopyWhichGoesOnceTheToolIsDoneAndItsReasonsNameTheSource) {
    struct Case {
        const char* what;
        std::string script;
        QString notice;  // "<source>" stands for the source's path; empty: none
    };
    // The tool is given the path of the working copy, a name the user has never seen. The expected
    // notices name the source instead, both for plain error text with status 2 and for the message
    // of a refusal with status 1, so the path has to be replaced before the text is shown.
    const Case cases[] = {
        {"mended", std::string("copy-input\nout ") + kIndexRewritten + "\n", QString()},
        {"failed", "err ZMTR: @INPUT@: Input/output error\nexit 2\n", QStringLiteral("ZMTR: <source>: Input/output error")},
        {"nothing recoverable",
         "err Nothing playable could be recovered from @INPUT@.\n"
         R"(err {"reason": "nothing_playable", "message": "Nothing playable could be recovered from @INPUT@."})" "\nexit 1\n",
         QStringLiteral("Nothing playable could be recovered from <source>.")},
    };
    // The notice, and what the program's folder holds while it is shown.
    QString notice;
    QStringList filesAtNotice;
    // The folder is listed from inside the responder, while the notice is still up. A listing
    // after Repair() could not tell whether the working copy was deleted before the notice or only
    // after it was dismissed.
    platform::SetMessageBoxResponder([&](const QString& text, unsigned) {
        notice = text;
        filesAtNotice = FilesLeftInProgramFolder();
        return platform::IDOK;
    });
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RepairToolScript(test.script);
        // Cleared in each round, so a notice left from the row before cannot satisfy this one.
        notice.clear();
        filesAtNotice.clear();
        Repair();
        const auto runs = RepairToolRuns();
        // One run is expected in each round, so the list of runs has to start again with each new
        // script. The check also guards the indexing of runs[0] below.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0][runs[0].size() - 2], m_app->TempFilePath().toStdString());
        if (test.notice.isEmpty()) {
            EXPECT_TRUE(OnSavePage());
            EXPECT_EQ(MendedBytes(), QStringLiteral("damaged bytes"));  // the copy had every byte of the source
            EXPECT_EQ(FilesLeftInProgramFolder(), QStringList{QFileInfo(m_app->MendedFilePath()).fileName()});
            // Leaving the save page deletes the mended file, so the empty-folder check below holds
            // for this row as well, and the next round starts from the repair page.
            PressBack();
        } else {
            EXPECT_EQ(notice, QString(test.notice).replace(QStringLiteral("<source>"), m_app->SourcePath()));
            EXPECT_TRUE(filesAtNotice.isEmpty()) << filesAtNotice.join(' ').toStdString();
        }
        EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
    }
    // The responder holds references to this test's local variables, so it is taken out before
    // they go out of scope.
    platform::SetMessageBoxResponder({});
}

TEST_F(RepairToolTest, TheMendedFileIsTheOwnersOnlyWhateverTheUmask) {
    // A file created with the usual 0666 would come out as 0644, 0664 and 0666 under these three
    // masks. None of them is 0600, so the expected mode cannot come about through the mask alone.
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        RepairToolScript(std::string("output MENDED\nout ") + kIndexRewritten + "\n");
        // The mask belongs to the whole process and passes to programs it starts. It is set just
        // around the repair and put back at once, so the checks and later tests run under the mask
        // they had before.
        const mode_t previousMask = ::umask(mask);
        Repair();
        ::umask(previousMask);
        struct stat status {};
        ASSERT_EQ(::stat(m_app->MendedFilePath().toLocal8Bit().constData(), &status), 0);
        // The mask 07777 drops the file type from st_mode but keeps the set-id and sticky bits, so
        // a stray one of those would fail the comparison too.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        PressBack();
    }
}

// One way for the tool to fail, with the whole text of the one notice it must lead to.
struct FailureCase {
    const char* what;
    std::string script;
    QString notice;  // what the wizard says; "<tool>" stands for the tool's full path
};

TEST_F(RepairToolTest, EveryFailureOfTheToolIsReportedAndTheWizardStaysOnTheRepairPage) {
    const QString unreadable = QStringLiteral("<tool> gave a result that could not be read.\nThe video file was not repaired.");
    const QString unexplained = QStringLiteral("<tool> ended without a result it could explain.\nThe video file was not repaired.");
    // The status decides what is read. Status 1 needs a refusal in JSON, whose message is shown
    // without the warnings before it; words alone are not enough. Status 2 shows the error text as
    // it is. Status 0 needs a report that parses, has a known verdict and, if mended, comes with
    // its file. Any other status and a crash are unexplained. The rows with "output half" leave an
    // unfinished file that has to be removed.
    const FailureCase cases[] = {
        {"nothing recoverable",
         "output half\nerr a warning first\nerr Nothing playable could be recovered: it is not a video.\n"
         R"(err {"reason": "not_media", "message": "Nothing playable could be recovered: it is not a video."})" "\nexit 1\n",
         QStringLiteral("Nothing playable could be recovered: it is not a video.")},
        // The wizard decides on the code: these words alone ask for no reference recording.
        {"words of the no-index reason without its code",
         "err No index: the recording ends without its index.\n"
         R"(err {"reason": "not_mp4", "message": "No index: the recording ends without its index."})" "\nexit 1\n",
         QStringLiteral("No index: the recording ends without its index.")},
        {"status 1 with words only", "err Nothing playable could be recovered.\nexit 1\n", unexplained},
        {"usage or I/O error", "err ZMTR: cannot read the input: Permission denied\nexit 2\n",
         QStringLiteral("ZMTR: cannot read the input: Permission denied")},
        {"cut JSON", "output half\nout {\"verdict\": \"mended\", \"findings\": [\nexit 0\n", unreadable},
        {"unknown verdict", R"(out {"verdict": "fixed", "findings": [], "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})" "\nexit 0\n", unreadable},
        {"count that is not one", R"(out {"verdict": "mended", "findings": [{"code": "cut", "text": "x"}], "streams": [], "pictures": "many", "pictures_seen": 1, "tracks_seen": 1})" "\n", unreadable},
        {"a finding without a code", R"(out {"verdict": "mended", "findings": ["x"], "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})" "\n", unreadable},
        {"no report at all", "out progress 100\nexit 0\n", unreadable},
        {"mended without its file", std::string("out ") + kIndexRewritten + "\n",
         QStringLiteral("<tool> reported the video mended, but its file is missing.\nThe video file was not repaired.")},
        {"unknown status", "output half\nerr something\nexit 3\n", unexplained},
        {"status 1 without a reason", "exit 1\n", unexplained},
        {"crash", "output half\nout progress 20\ncrash\n", unexplained},
    };
    for (const FailureCase& test : cases) {
        SCOPED_TRACE(test.what);
        RepairToolScript(test.script);
        const std::size_t before = m_boxes->Records().size();
        Repair();
        // Exactly one more box may appear. This also catches a reference question asked by
        // mistake, as the row with the no-index words but the code not_mp4 would if the wizard
        // went by the words.
        ASSERT_EQ(m_boxes->Records().size(), before + 1);
        EXPECT_EQ(m_boxes->Records().back().text, QString(test.notice).replace(QStringLiteral("<tool>"), Tool()));
        EXPECT_EQ(m_boxes->Records().back().style, MB_OK | MB_ICONWARNING);
        EXPECT_TRUE(OnRepairPage());
        EXPECT_TRUE(m_app->MendedFilePath().isEmpty());
        // Covers the working copy as well as whatever the tool wrote before it failed.
        EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
    }
}

// One course of the talk after a no_index refusal: the answer, the file chosen, what the second
// run does, and where the wizard ends up.
struct ReferenceCase {
    const char* what;
    std::optional<int> answer;         // to the question; none: it is not asked
    std::optional<QString> reference;  // chosen in the open dialog; none: cancelled
    std::string secondRun;             // what the tool does when run with the reference
    bool onSavePage;
    QStringList notices;               // after the question
};

TEST_F(RepairToolTest, ANoIndexVideoAsksForAReferenceAndRunsTheToolAgainWithIt) {
    const QString healthy = MakeFile("healthy.mp4", "sound recording");
    // The first run is the same for all rows. It gets to 40 before it refuses, which matters for
    // the bar positions checked further down.
    const std::string noIndex = std::string("out progress 40\nerr ") + kNoIndexReason + "\nexit 1\n";
    const ReferenceCase cases[] = {
        {"Yes, chosen, rebuilt", IDYES, healthy, std::string("out progress 20\noutput REBUILT\nout ") + kIndexRebuilt + "\n",
         true, {}},
        {"Yes, chosen, still nothing", IDYES, healthy,
         "err The reference does not match the recording.\n"
         R"(err {"reason": "wrong_reference", "message": "The reference does not match the recording."})" "\nexit 1\n", false,
         {QStringLiteral("The reference does not match the recording.")}},
        {"Yes, dialog cancelled", IDYES, std::nullopt, "", false, {}},
        {"No", IDNO, std::nullopt, "", false, {}},
    };
    for (const ReferenceCase& test : cases) {
        SCOPED_TRACE(test.what);
        // The "next" line parts the script of the first run from that of the second. Where no
        // reference is chosen the second part is empty, and the count of runs below shows that it
        // was not reached.
        RepairToolScript(noIndex + "next\n" + test.secondRun);
        if (test.answer) m_boxes->Answer(*test.answer);
        if (test.answer == IDYES) {
            if (test.reference) m_dialogs->Choose(*test.reference);
            else m_dialogs->Cancel();
        }
        const std::size_t boxesBefore = m_boxes->Records().size();
        const std::size_t dialogsBefore = m_dialogs->Requests().size();

        const std::vector<int> positions = Repair();

        // The records hold the boxes of earlier rows too, so the ones of this round are cut out
        // from the count taken before the repair.
        const std::vector<platform::MessageBoxRecord> shown(m_boxes->Records().begin() + boxesBefore, m_boxes->Records().end());
        // Makes sure there is a first box before shown[0] is read; the boxes after it are the
        // notices.
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kReferenceQuestion);
        EXPECT_EQ(shown[0].style, MB_YESNO | MB_ICONQUESTION);
        QStringList notices;
        for (std::size_t i = 1; i < shown.size(); ++i) notices << shown[i].text;
        EXPECT_EQ(notices, test.notices);

        // The open dialog belongs to the answer Yes: one more request then, none after No.
        EXPECT_EQ(m_dialogs->Requests().size(), dialogsBefore + (test.answer == IDYES ? 1 : 0));
        if (test.answer == IDYES) {
            EXPECT_EQ(m_dialogs->Requests().back().kind, platform::FileDialogKind::Open);
            const platform::FileDialogOptions& options = m_dialogs->Requests().back().options;
            EXPECT_TRUE(options.fileMustExist);
            EXPECT_EQ(options.filter, VideoFileFilter());
            EXPECT_EQ(options.initialFolder, QFileInfo(m_app->SourcePath()).absolutePath());
            EXPECT_EQ(options.title, QStringLiteral("Choose a healthy recording from the same camera"));
        }
        const auto runs = RepairToolRuns();
        ASSERT_EQ(runs.size(), test.reference ? 2u : 1u);
        if (test.reference) {
            // The reference goes in front, and the rest repeats the first run's arguments. The
            // last entry is taken from runs[0], so the second run has to write to the same mended
            // path as the first.
            const std::vector<std::string> expected{"--reference", test.reference->toStdString(), "--copy-of",
                                                    m_app->SourcePath().toStdString(), "--no-healthy-copy", "--progress", "--",
                                                    m_app->TempFilePath().toStdString(), runs[0].back()};
            EXPECT_EQ(std::vector<std::string>(runs[1].begin() + 1, runs[1].end()), expected);
        }
        EXPECT_EQ(OnSavePage(), test.onSavePage);
        EXPECT_EQ(OnRepairPage(), !test.onSavePage);
        if (test.onSavePage) {
            // The second run starts its share again; the bar stays where the first left it until it passes.
            EXPECT_EQ(positions, (std::vector<int>{10, 40, 70, 82, 100}));
            EXPECT_EQ(MendedBytes(), QStringLiteral("REBUILT"));
            EXPECT_EQ(m_app->RepairSummary(), QStringLiteral("Index rebuilt: 1,204 of 1,210 pictures kept."));
            PressBack();
        }
        EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
    }
}

// A tool that takes the stop in its own way, with the two things that can be seen from outside:
// whether it ended by itself and whether the wizard had to show that it was waiting.
struct StopCase {
    const char* what;
    const char* script;
    bool askedToEnd;  // the tool ended on SIGTERM (else it had to be killed)
    bool slow;        // it was still there half a second after the stop
};

TEST_F(RepairToolTest, StopWaitsForTheToolToEndReadingItsOutputRemovesItsFilesAndKeepsTheRepairPage) {
    // The second tool answers the request late and then writes 1048576, far more than a pipe
    // usually holds (64 KiB on Linux). It can reach "mark finished" only if the wizard goes on
    // reading while it waits. The third ignores the request, so it has to be ended by force.
    const StopCase cases[] = {
        {"ends when asked", "temp partial\nout progress 50\nblock\n", true, false},
        {"takes its time and writes all the while", "temp partial\nout progress 50\nwait-term\nsleep 1000\nflood 1048576\nmark finished\nexit 0\n",
         true, true},
        {"ignores the request", "ignore-term\ntemp partial\nout progress 50\nblock\n", false, true},
    };
    const QString stillStopping = QStringLiteral("Please wait video file repair process is stopping... ");
    for (const StopCase& test : cases) {
        SCOPED_TRACE(test.what);
        RepairToolScript(test.script);
        m_boxes->Answer(IDYES);
        QStringList statuses;
        OnceDialogRuns([&statuses](CDlgProgress* dialog) {
            QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [dialog](int shown) {
                // 85 is the tool's 50 on the bar, 70 + 50 * 0.3. Stop is therefore pressed when
                // the tool is running and its output has been read, not during the copy before it.
                if (shown == 85) dialog->OnStop();
            });
            // The timer is a child of the dialog and goes with it, so it cannot fire later and
            // touch the local list it refers to.
            auto* watch = new QTimer(dialog);
            QObject::connect(watch, &QTimer::timeout, dialog, [dialog, &statuses] {
                // A text is noted only when it differs from the last one, which keeps the list to
                // the changes in their order.
                if (statuses.isEmpty() || statuses.last() != dialog->m_staticStatus->text()) statuses << dialog->m_staticStatus->text();
            });
            // Looking every 10 ms is frequent enough to see a status that comes up half a second
            // after the stop.
            watch->start(10);
        });
        Repair();
        EXPECT_EQ(m_boxes->Texts().back(), QStringLiteral("Are you sure, stop Repair?"));
        EXPECT_TRUE(m_app->Stopped());
        EXPECT_TRUE(OnRepairPage());
        EXPECT_EQ(std::filesystem::exists(m_dir / "zmtr-run.1.terminated"), test.askedToEnd);
        if (test.askedToEnd && test.slow) {
            EXPECT_TRUE(std::filesystem::exists(m_dir / "zmtr-run.1.finished"));  // never cut short, never killed
        }
        // The list is searched for the whole text, so the space at the end of stillStopping
        // counts. The check works both ways: a tool that ends quickly must not bring the message
        // up.
        EXPECT_EQ(statuses.contains(stillStopping), test.slow) << statuses.join('|').toStdString();
        EXPECT_TRUE(m_app->MendedFilePath().isEmpty());
        // QDir leaves out names that begin with a dot unless it is asked for hidden files, so a
        // temporary file of that kind needs this listing of its own.
        const QStringList hidden = QDir(ProgramFolder()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
        EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
    }
}

// A way to leave the save page, run as a function because each takes different calls.
struct WayOutCase {
    const char* what;
    std::function<void()> leave;
};

TEST_F(RepairToolTest, TheMendedFileIsDeletedByBackANewRepairAndTheEndOfTheProgram) {
    // The row that ends the program must stay last, since m_app is null after it and the rounds
    // before it need the wizard.
    const WayOutCase cases[] = {
        {"Back", [this] { PressBack(); }},
        {"new Repair", [this] {
             // A healthy result brings no new mended file, so afterwards the video to save is the
             // source again, as the common check below expects.
             RepairToolScript(std::string("out ") + kSound + "\n");
             // Goes to the repair page without pressing Back, which has a row of its own.
             m_app->SwitchPage(0);
             Repair();
         }},
        {"exit", [this] { m_app.reset(); }},
    };
    for (const WayOutCase& test : cases) {
        SCOPED_TRACE(test.what);
        RepairToolScript(std::string("output MENDED\nout ") + kIndexRewritten + "\n");
        Repair();
        // The path is kept here because afterwards the wizard has forgotten it or no longer
        // exists.
        const QString mended = m_app->MendedFilePath();
        // Without this the check after leaving would also pass for a file that was never made.
        ASSERT_TRUE(QFile::exists(mended));
        test.leave();
        EXPECT_FALSE(QFile::exists(mended));
        if (m_app) {
            EXPECT_EQ(m_app->VideoToSave(), m_app->SourcePath());
        }
    }
}

}  // namespace
