/*
 * Tests the wizard's Save page, from choosing a destination to the copy on disk and the words
 * shown to the user. A test first queues the answers of the file dialog and the message boxes,
 * then calls Browse, which fills the destination box, and then Save, which copies to the path in
 * that box while a progress dialog runs. Files are made in a per-test folder and results are
 * looked for in its "out" subfolder. The later fixtures build on the first: one puts a repair
 * before the save, the other makes the save fail and checks that nothing on disk changed.
 */
#include "FifoFeeder.h"
#include "FileSizeLimit.h"
#include "ProcessRun.h"
#include "SystemWaits.h"
#include "WizardFixture.h"
#include "pages/SaveOptionView.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBox.h"
#include "platform/SafeFileCopy.h"
#include "resources/ResourceIds.h"
#include "workflow/DlgProgress.h"
#include "workflow/PathRules.h"
#include "workflow/WizardFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

using platform::MB_ICONINFORMATION;
using platform::MB_ICONQUESTION;
using platform::MB_ICONWARNING;
using platform::MB_OK;
using platform::MB_YESNO;

const QString kSaved = QStringLiteral("File Saved Successfully.");

class SaveTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The output folder has to exist before any Browse, because saving does not create missing
        // folders. Page 1 is the Save page and page 0 the repair page, so these tests begin
        // without a repair and Save copies the selected source itself.
        std::filesystem::create_directory(m_dir / "out");
        m_app->SwitchPage(1);
    }
    CSaveOptionView* Page() const { return SaveView(); }
    QString Box() const { return Page()->m_editDest->text(); }
    QString OutFolder() const { return QString::fromStdString((m_dir / "out").string()); }
    // Hidden files are listed too, so a temporary file with a leading dot left behind by a save
    // would show up in the comparisons.
    QStringList FilesInOutFolder() const { return QDir(OutFolder()).entryList(QDir::Files | QDir::Hidden); }

    // The extension is handed over apart from the name because Browse takes the ending of the
    // destination from it. Using the same name again rewrites the file, which is how a test
    // changes the source between two saves.
    void SelectSource(const std::string& name, const std::string& bytes, const QString& extension) {
        m_app->SetSource(MakeFile(name, bytes), extension);
    }
    // Browse, choosing `chosen` in the save-file dialog.
    void Browse(const QString& chosen) {
        // The choice must be queued before OnBrowse, which asks the dialog for it and returns with
        // the box already filled or refused.
        m_dialogs->Choose(chosen);
        Page()->OnBrowse();
    }
    // Save looks for both tools before it copies a byte, so every test that expects to get past
    // that check calls this first.
    void InstallSaveTools() const {
        InstallTool(QStringLiteral("ZMTS"));
        InstallTool(QStringLiteral("ZMTD"));
    }
    // Runs Save and returns the progress positions the dialog showed.
    std::vector<int> Save() {
        std::vector<int> positions;
        // The hook has to be in place before OnSave, since the dialog opens, reports and closes
        // inside that call. The inner lambda writes to a local of this function, which is still
        // alive for as long as OnSave runs. An empty result means that no position was reported,
        // not that no dialog opened.
        OnceDialogRuns([&positions](CDlgProgress* dialog) {
            QObject::connect(dialog, &CDlgProgress::progressChanged, [&positions](int p) { positions.push_back(p); });
        });
        Page()->OnSave();
        return positions;
    }
};

struct NameCase {
    QString extension;
    QString chosen;
    QString expected;
};

// The suffix and the extension are put after whatever name was chosen, and an ending already typed
// is kept: with extension "mp4", "/clip.mp4" becomes "/clip.mp4_(recovered).mp4". The letter case
// of the extension is kept as well, as the MOV row shows.
TEST_F(SaveTest, BrowseAppendsTheRecoveredSuffixAndTheSourceExtension) {
    const NameCase cases[] = {
        {QStringLiteral("mp4"), QStringLiteral("/clip"), QStringLiteral("/clip_(recovered).mp4")},
        {QStringLiteral("mp4"), QStringLiteral("/clip.mp4"), QStringLiteral("/clip.mp4_(recovered).mp4")},
        {QStringLiteral("MOV"), QStringLiteral("/my videos/clip"), QStringLiteral("/my videos/clip_(recovered).MOV")},
        // Without an extension the name gets none, and no bare dot either.
        {QString(), QStringLiteral("/clip"), QStringLiteral("/clip_(recovered)")},
    };
    for (const NameCase& name : cases) {
        // Just the extension changes from row to row; the source path is passed back as it was,
        // which shows that the ending does not come from the source's own name.
        m_app->SetSource(m_app->SourcePath(), name.extension);
        Browse(OutFolder() + name.chosen);
        EXPECT_EQ(Box(), OutFolder() + name.expected);
        EXPECT_EQ(Page()->m_strDestPath, Box());
    }
    // The dialog is opened with no default extension, since the page adds the ending itself and a
    // second one from the dialog would double it. All rows open the dialog the same way, so the
    // first request is enough to check.
    const platform::FileDialogRequest& request = m_dialogs->Requests().at(0);
    EXPECT_EQ(request.kind, platform::FileDialogKind::Save);
    EXPECT_TRUE(request.options.overwritePrompt);
    EXPECT_TRUE(request.options.defaultExtension.isEmpty());
    EXPECT_TRUE(request.options.initialFileName.isEmpty());
    EXPECT_TRUE(request.options.filter.isEmpty());
    // None of the final names exists on disk, so no replace question may have come up.
    EXPECT_TRUE(m_boxes->Records().empty());
}

struct SecondBrowseCase {
    const char* what;
    // Whether the name with the suffix is already on disk. The name as chosen, without the suffix,
    // is never there.
    bool finalNameExists;
    std::optional<int> answer;  // to the replace question; none: the dialog is cancelled
    bool replaced;
};

// The dialog's own overwrite prompt sees the chosen name "second", while the file written is
// "second_(recovered).mp4". The page therefore has to ask about the final name itself, and a No
// must leave both the box and the stored path at the earlier value.
TEST_F(SaveTest, ASecondBrowseKeepsTheEarlierPathUnlessANewNameIsAccepted) {
    const SecondBrowseCase cases[] = {
        {"cancelled", false, std::nullopt, false},
        {"new name", false, platform::IDYES, true},
        {"existing name, No", true, platform::IDNO, false},
        {"existing name, Yes", true, platform::IDYES, true},
    };
    m_app->SetSource(m_app->SourcePath(), QStringLiteral("mp4"));
    const QString earlier = OutFolder() + QStringLiteral("/earlier_(recovered).mp4");
    const QString second = OutFolder() + QStringLiteral("/second_(recovered).mp4");
    for (const SecondBrowseCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Each row starts from the same accepted path, and the leftover of the row before is
        // removed, so that the rows do not depend on their order.
        Browse(OutFolder() + QStringLiteral("/earlier"));
        ASSERT_EQ(Box(), earlier);
        QFile::remove(second);
        if (test.finalNameExists) testsupport::writeFile(second.toStdString(), "old");
        const std::size_t boxesBefore = m_boxes->Records().size();
        // An answer is queued just when a question is expected. In the "new name" row the value
        // merely says that the dialog is not cancelled; queued there, it would be left over for a
        // later row.
        if (test.answer && test.finalNameExists) m_boxes->Answer(*test.answer);

        if (test.answer) Browse(OutFolder() + QStringLiteral("/second"));
        else {
            m_dialogs->Cancel();
            Page()->OnBrowse();
        }
        EXPECT_EQ(Box(), test.replaced ? second : earlier);
        EXPECT_EQ(Page()->m_strDestPath, Box());
        // The records pile up over the whole test, so the boxes of this row are those past the
        // count taken before Browse.
        const std::vector<platform::MessageBoxRecord> asked(m_boxes->Records().begin() + boxesBefore, m_boxes->Records().end());
        if (test.finalNameExists) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, second + QStringLiteral(" already exists.\nDo you want to replace it?"));
            // Replacing cannot be undone: No is the answer Enter gives.
            EXPECT_EQ(asked[0].style, MB_YESNO | MB_ICONQUESTION | platform::MB_DEFBUTTON2);
        } else {
            EXPECT_TRUE(asked.empty());
        }
    }
}

// Three ways lead to the same question: the button, the menu command routed through the window's
// command chain, and a save after Back has emptied a box that was filled. The tools are installed
// so that a missing tool cannot be what stops the save.
TEST_F(SaveTest, SaveWithoutADestinationAsksForOneFromTheButtonAndTheMenu) {
    InstallSaveTools();
    SelectSource("clip.mp4", "data", QStringLiteral("mp4"));
    Page()->m_btnSave->click();
    EXPECT_TRUE(platform::RouteCommand(ids::ID_FILE_SAVE_RECOVERED, m_app->MainWindow()->CommandChain()));
    // Back empties the box again.
    Browse(OutFolder() + QStringLiteral("/clip"));
    Page()->OnBack();
    Page()->OnSave();

    const QString ask = QStringLiteral("Please provide path to save the output file.");
    EXPECT_EQ(m_boxes->Texts(), (QStringList{ask, ask, ask}));
    for (const platform::MessageBoxRecord& record : m_boxes->Records()) EXPECT_EQ(record.style, MB_OK | MB_ICONINFORMATION);
    // The destination is checked before the progress dialog is made, unlike the tools, which are
    // looked for once it is open.
    EXPECT_EQ(m_app->ProgressDialog(), nullptr);  // no dialog was shown
}

// Records every message box and whether the progress dialog was open while it showed.
class DialogAwareBoxes {
public:
    struct Shown {
        QString text;
        unsigned style;
        bool dialogOpen;
    };
    explicit DialogAwareBoxes(COrvane_Video_RecoveryApp* app) {
        // The responder holds this object and the app by address. That is why the class cannot be
        // copied, why the destructor takes the responder out again, and why the app must outlive
        // the object.
        platform::SetMessageBoxResponder([this, app](const QString& text, unsigned style) {
            // Whether the dialog is visible is read at the moment the box is asked for, because by
            // the time Save returns the dialog has closed and the answer would be lost.
            shown.push_back({text, style, app->ProgressDialog() && app->ProgressDialog()->isVisible()});
            return platform::IDOK;
        });
    }
    ~DialogAwareBoxes() { platform::SetMessageBoxResponder({}); }
    DialogAwareBoxes(const DialogAwareBoxes&) = delete;
    DialogAwareBoxes& operator=(const DialogAwareBoxes&) = delete;
    std::vector<Shown> shown;
};

struct MissingToolCase {
    QStringList installed;
    QString reported;
};

// The player is looked for before the decoder: with neither installed the warning names ZMTS, and
// ZMTD is named just when ZMTS is there. One warning ends the save, with no position reported and
// no file in the output folder.
TEST_F(SaveTest, AMissingPlayerOrDecoderIsWarnedAboutWhileTheDialogIsOpenAndNothingIsCopied) {
    const MissingToolCase cases[] = {
        {{}, QStringLiteral("ZMTS")},  // the player is asked for first
        {{QStringLiteral("ZMTD")}, QStringLiteral("ZMTS")},
        {{QStringLiteral("ZMTS")}, QStringLiteral("ZMTD")},
    };
    SelectSource("clip.mp4", "data", QStringLiteral("mp4"));
    Browse(OutFolder() + QStringLiteral("/clip"));
    // The fixture's recorder is destroyed before another responder takes over, so the rest of this
    // test must read boxes.shown and not m_boxes.
    m_boxes.reset();
    DialogAwareBoxes boxes(m_app.get());
    for (const MissingToolCase& test : cases) {
        SCOPED_TRACE(test.reported.toStdString());
        // Both tools are taken away first, as the row before may have installed one of them.
        for (const QString& tool : {QStringLiteral("ZMTS"), QStringLiteral("ZMTD")}) QFile::remove(GetToolPath(tool));
        for (const QString& tool : test.installed) InstallTool(tool);

        boxes.shown.clear();
        EXPECT_EQ(Save(), std::vector<int>{});

        const auto& shown = boxes.shown;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, GetToolPath(test.reported) + QStringLiteral(" not found.\nPlease check whether software is properly installed."));
        EXPECT_EQ(shown[0].style, MB_OK | MB_ICONWARNING);
        EXPECT_TRUE(shown[0].dialogOpen);
        EXPECT_EQ(Page()->m_bSaveResult, 0);
        EXPECT_TRUE(FilesInOutFolder().isEmpty());
    }
}

// The second save writes a shorter file over a longer one, so bytes left over from the first copy
// would be noticed. No replace question comes from Save: that is asked in Browse, and the box
// still holds the accepted path.
TEST_F(SaveTest, SaveCopiesTheSourceExactlyAndSavingAgainReplacesTheCopy) {
    InstallSaveTools();
    std::string bytes;
    // The pattern repeats every 251 bytes, a length that does not divide a MiB, so blocks copied
    // twice, dropped or swapped would not compare equal. The extra 17 bytes force a short last
    // block.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
    SelectSource("clip.mp4", bytes, QStringLiteral("mp4"));
    Browse(OutFolder() + QStringLiteral("/clip"));
    const QString output = Box();

    // One position per MiB copied, the last before the file is in place.
    EXPECT_EQ(Save(), (std::vector<int>{40, 59, 79, 98, 99, 100}));
    EXPECT_EQ(testsupport::readFile(output.toStdString()), bytes);
    EXPECT_EQ(Page()->m_bSaveResult, 1);
    EXPECT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, kSaved);
    EXPECT_EQ(m_boxes->Records()[0].style, MB_OK | MB_ICONINFORMATION);

    SelectSource("clip.mp4", "shorter now", QStringLiteral("mp4"));
    // Eleven bytes fit in one block, so the bar goes from its start at 40 straight to 40 + 59 =
    // 99, and to 100 once the file is in place.
    EXPECT_EQ(Save(), (std::vector<int>{40, 99, 100}));
    EXPECT_EQ(testsupport::readFile(output.toStdString()), "shorter now");
    EXPECT_EQ(m_boxes->Texts(), (QStringList{kSaved, kSaved}));
    EXPECT_EQ(FilesInOutFolder(), QStringList{QStringLiteral("clip_(recovered).mp4")});
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), m_app->Page(1));  // the wizard stays
}

// The position during the copy is 40 plus 59 times the written share, rounded down. After the
// first MiB of 8 MiB + 5 bytes that is 59 * 1048576 / 8388613 = 7.37, so the bar stands at 47.
TEST_F(SaveTest, TheSaveDialogsBarMovesWithTheBytesWrittenUnderALineThatSaysEscStopsIt) {
    InstallSaveTools();
    constexpr std::int64_t kSize = 8 * 1024 * 1024 + 5;
    SelectSource("clip.mp4", std::string(kSize, 'v'), QStringLiteral("mp4"));
    Browse(OutFolder() + QStringLiteral("/clip"));
    // The bytes in the save's temporary file when a position is painted; -1 while there is none.
    const auto writtenSoFar = [this]() -> std::int64_t {
        for (const QFileInfo& file : QDir(OutFolder()).entryInfoList(QDir::Files | QDir::Hidden))
            if (platform::IsSaveTemporaryName(file.fileName())) return file.size();
        return -1;
    };
    struct Shown {
        int position;
        std::int64_t written;
        bool barShows;
    };
    std::vector<Shown> shown;
    QString status, hint;
    bool stopShows = true, linesInOrder = false;
    // Texts and layout are read while the dialog is running, since it is closed when OnSave
    // returns. They are stored in locals and checked afterwards.
    OnceDialogRuns([&](CDlgProgress* dialog) {
        status = dialog->m_staticStatus->text();
        // A hidden hint counts as empty, so having the right text in a label nobody sees would not
        // pass.
        hint = dialog->m_staticKeyHint->isVisible() ? dialog->m_staticKeyHint->text() : QString();
        stopShows = dialog->m_btnStop->isVisible();
        linesInOrder = dialog->m_staticStatus->y() < dialog->m_staticKeyHint->y() &&
                       dialog->m_staticKeyHint->geometry().bottom() < dialog->m_progressBar->y() &&
                       dialog->rect().contains(dialog->m_progressBar->geometry());
        // The dialog pointer is captured by value because the outer lambda's parameter is gone
        // when the signal fires; the other names belong to the test itself and outlive the save.
        QObject::connect(dialog, &CDlgProgress::progressChanged, [&, dialog](int position) {
            shown.push_back({position, writtenSoFar(), dialog->m_progressBar->isVisible()});
        });
    });
    Page()->OnSave();
    ASSERT_EQ(Page()->m_bSaveResult, 1);

    EXPECT_EQ(status, QStringLiteral("Please wait video file saving process is active... "));
    EXPECT_EQ(hint, QStringLiteral("Press Esc to stop saving."));
    EXPECT_FALSE(stopShows);
    EXPECT_TRUE(linesInOrder);
    // Eight full blocks and one of 5 bytes, with the start and the end, come to 11 positions; the
    // bound leaves one to spare.
    ASSERT_GE(shown.size(), 10u);  // the start, one per MiB, the end
    EXPECT_EQ(shown.front().position, 40);
    EXPECT_EQ(shown.back().position, 100);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i].barShows) << i;
        if (i > 0) {
            EXPECT_GT(shown[i].position, shown[i - 1].position) << i;
        }
        // The first and last positions have no temporary file to be measured against: copying has
        // not begun at the one, and at the other the file already has its final name.
        if (i == 0 || i + 1 == shown.size()) continue;
        // Between the start and the end the bar stands where the bytes on the disk put it.
        const std::int64_t share = shown[i].position - 40;
        // Together the two checks say that share is 59 * written / kSize rounded down, without
        // dividing. For the first MiB, 7 * 8388613 = 58720291 is not above 61865984, and 8 *
        // 8388613 = 67108904 is. A position painted with no temporary file has written at -1 and
        // fails here.
        EXPECT_LE(share * kSize, 59 * shown[i].written) << i;
        EXPECT_LT(59 * shown[i].written, (share + 1) * kSize) << i;
    }
}

TEST_F(SaveTest, BackReturnsToTheRepairPageAndEmptiesTheDestination) {
    m_app->SwitchPage(1);
    // The text is set directly, so Back has to empty the box whatever way it was filled.
    Page()->m_editDest->setText(QStringLiteral("/somewhere/clip_(recovered).mp4"));
    Page()->OnBack();
    EXPECT_TRUE(m_app->RepairPageActive());
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), m_app->Page(0));
    EXPECT_TRUE(Page()->m_editDest->text().isEmpty());
}

// A FIFO as the source holds the copy at a known point: the first 300 KiB can be read, then the
// reader blocks until the test releases the rest. Stopping must work while the read is blocked,
// not just between two blocks.
TEST_F(SaveTest, YesToStopSavingDiscardsThePartialCopyKeepsTheEarlierFileAndSaysNothingMore) {
    InstallSaveTools();
    const std::filesystem::path fifo = m_dir / "stream.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    m_app->SetSource(QString::fromStdString(fifo.string()), QStringLiteral("mp4"));
    Browse(OutFolder() + QStringLiteral("/clip"));
    // Written after Browse, so that no replace question is asked and the one queued answer goes to
    // the stop question.
    testsupport::writeFile(Box().toStdString(), "earlier copy");
    m_boxes->Answer(platform::IDYES);
    // Part of the video, then nothing until the test lets the rest come.
    testsupport::FifoFeeder feeder(fifo, std::string(300 * 1024, 'v'), std::string(300 * 1024, 'w'));
    OnceTheJobWaitsOn(fifo, [](CDlgProgress* dialog) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);  // the save shows no Stop button
        QCoreApplication::sendEvent(dialog, &escape);
    });
    Page()->OnSave();

    // OnSave came back while the feeder was still holding the second part, so it was the stop that
    // ended the save and not the end of the data.
    EXPECT_FALSE(feeder.WentOnByItself());
    ASSERT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, QStringLiteral("Are you sure, stop Saving?"));
    EXPECT_EQ(m_boxes->Records()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Page()->m_bSaveResult, 0);
    // The order matters: the rest is let through, the feeder is joined, and then the test waits
    // until no descriptor is open on the FIFO. Until then the copying job may still be at work,
    // and looking at the folder would be too early.
    feeder.Release();
    feeder.Join();
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::descriptorsOn(fifo).empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(testsupport::readFile(Box().toStdString()), "earlier copy");
    EXPECT_EQ(FilesInOutFolder(), QStringList{QStringLiteral("clip_(recovered).mp4")});
    EXPECT_EQ(m_boxes->Records().size(), 1u);  // no success message, no failure either
}

struct SameFileCase {
    const char* what;
    const char* chosen;                               // in the out folder; "_(recovered).mp4" follows
    std::function<void(const std::string&)> arrange;  // given the source; makes the file chosen
};

// The source already bears a recovered name in the output folder, so choosing "clip" there leads
// back to it. Comparing path texts would miss "./clip" and both links, so the refusal has to rest
// on which file the path reaches.
TEST_F(SaveTest, BrowseAndSaveRefuseTheSourceItselfUnderAnyNameOrLink) {
    const std::string source = OutFolder().toStdString() + "/clip_(recovered).mp4";
    const SameFileCase cases[] = {
        {"its own name", "clip", [](const std::string&) {}},
        {"another spelling", "./clip", [](const std::string&) {}},
        {"a symbolic link", "symbolic",
         [this](const std::string& to) { std::filesystem::create_symlink(to, (m_dir / "out" / "symbolic_(recovered).mp4")); }},
        {"a hard link", "hard",
         [this](const std::string& to) { std::filesystem::create_hard_link(to, (m_dir / "out" / "hard_(recovered).mp4")); }},
    };
    InstallSaveTools();
    testsupport::writeFile(source, "the damaged original");
    m_app->SetSource(QString::fromStdString(source), QStringLiteral("mp4"));
    for (const SameFileCase& test : cases) {
        SCOPED_TRACE(test.what);
        test.arrange(source);
        const QString destination = OutFolder() + QLatin1Char('/') + QLatin1String(test.chosen) + QStringLiteral("_(recovered).mp4");
        // The destination is quoted as it was chosen, for example with "./" or the link's name,
        // not as the source's path.
        const QString refusal = destination + QStringLiteral(" is the selected video file itself.\nPlease choose another name, so that the original stays as it is.");

        const std::size_t before = m_boxes->Records().size();
        Browse(OutFolder() + QLatin1Char('/') + QLatin1String(test.chosen));
        EXPECT_TRUE(Box().isEmpty());
        // A box that names the source all the same (it became one after Browse) is refused by Save.
        Page()->m_editDest->setText(destination);
        Page()->OnSave();
        EXPECT_EQ(m_app->ProgressDialog(), nullptr);  // no dialog was shown

        const std::vector<platform::MessageBoxRecord> shown(m_boxes->Records().begin() + before, m_boxes->Records().end());
        // One refusal comes from Browse and one from Save. The final name exists in each row, so
        // this also shows that the refusal takes the place of the replace question.
        ASSERT_EQ(shown.size(), 2u);
        for (const platform::MessageBoxRecord& box : shown) {
            EXPECT_EQ(box.text, refusal);
            EXPECT_EQ(box.style, MB_OK | MB_ICONWARNING);
        }
        EXPECT_EQ(testsupport::readFile(source), "the damaged original");
        // A refused Browse leaves the box as it was, so without this the next row would find the
        // old path in it.
        Page()->m_editDest->setText(QString());
    }
}

// Save after a repair: the repair tool stand-in decides what the repair came to.
class SaveAfterRepairTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        InstallRepairTools();
        InstallSaveTools();
        // The base fixture ends on the Save page, but a repair is started from the repair page.
        PressBack();
    }
};

struct RepairedCase {
    const char* what;
    std::string script;
    std::string saved;  // what Save writes
    QString summary;
};

// A mended verdict makes Save write the repair's output, a healthy one the source's own bytes. The
// summary must say which, with the picture counts grouped in thousands: 1204 of 1210 shows as
// "1,204 of 1,210".
TEST_F(SaveAfterRepairTest, SaveWritesTheMendedVideoOrTheSoundSourceAndThePageSaysWhich) {
    const std::string source = "damaged source bytes";
    const RepairedCase cases[] = {
        {"mended", "output MENDED BYTES\n"
                   R"(out {"verdict": "mended", "findings": [{"code": "index_missing", "text": "The index (moov) is missing."}, )"
                   R"({"code": "index_rebuilt", "text": "Index rebuilt from the data."}], "streams": [{}], )"
                   R"("pictures": 1204, "pictures_seen": 1210, "tracks_seen": 1})",
         "MENDED BYTES", QStringLiteral("Index rebuilt: 1,204 of 1,210 pictures kept.")},
        {"sound", "output COPY\n"
                  R"(out {"verdict": "healthy", "findings": [], "streams": [{}], "pictures": 5, "pictures_seen": 5, "tracks_seen": 1})",
         source, QStringLiteral("No damage found: the video is saved as it is.")},
    };
    for (const RepairedCase& test : cases) {
        SCOPED_TRACE(test.what);
        SelectSource("clip.mp4", source, QStringLiteral("mp4"));
        RepairToolScript(test.script);
        Repair();
        ASSERT_TRUE(OnSavePage());
        EXPECT_EQ(Page()->m_staticSummary->text(), test.summary);
        EXPECT_EQ(Page()->m_staticSummary->textFormat(), Qt::PlainText);
        EXPECT_TRUE(Page()->m_staticSummary->isVisible());

        const std::size_t before = m_boxes->Records().size();
        // The two saves go to different names, so no replace question mixes with the success
        // messages counted below.
        Browse(OutFolder() + QLatin1Char('/') + QLatin1String(test.what) + QStringLiteral("-first"));
        Save();
        EXPECT_EQ(testsupport::readFile(Box().toStdString()), test.saved);
        // Saved, the mended file is gone; a second save writes the same video.
        EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
        // The repair's output has left the program folder by now, so this save has to find the
        // mended bytes somewhere else and still give the same video.
        Browse(OutFolder() + QLatin1Char('/') + QLatin1String(test.what) + QStringLiteral("-second"));
        Save();
        EXPECT_EQ(testsupport::readFile(Box().toStdString()), test.saved);
        EXPECT_EQ(QStringList(m_boxes->Texts().mid(static_cast<qsizetype>(before))), (QStringList{kSaved, kSaved}));
        EXPECT_EQ(testsupport::readFile(m_app->SourcePath().toStdString()), source);
        // Back on the repair page, where the next row begins with a new source.
        PressBack();
    }
}

struct SavedModeCase {
    mode_t umask;
    int source;
    int saved;  // what cp gives a copy of the source
};

// The expected mode is the source's bits with those of the umask cleared: 0644 under 077 gives
// 0600, while 0600 under 022 stays 0600. Both kinds of repair are run because the bytes come from
// different files, and a mended video must not show the mode of the repair's output.
TEST_F(SaveAfterRepairTest, ASavedVideoGetsTheSourcesPermissionBitsLessTheUmaskMendedOrNot) {
    const SavedModeCase cases[] = {{022, 0600, 0600}, {022, 0644, 0644}, {027, 0640, 0640}, {077, 0644, 0600}, {002, 0664, 0664}};
    const std::pair<const char*, std::string> repairs[] = {
        {"mended", "output MENDED\n" R"(out {"verdict": "mended", "findings": [{"code": "index_rebuilt", "text": "Index rebuilt from the data."}], )"
                                      R"("streams": [{}], "pictures": 3, "pictures_seen": 3, "tracks_seen": 1})"},
        {"sound", R"(out {"verdict": "healthy", "findings": [], "streams": [{}], "pictures": 3, "pictures_seen": 3, "tracks_seen": 1})"}};
    for (const SavedModeCase& test : cases) {
        for (const auto& [what, script] : repairs) {
            SCOPED_TRACE(testing::Message() << what << " " << std::oct << test.source << " umask " << test.umask);
            SelectSource("clip.mp4", "source bytes", QStringLiteral("mp4"));
            // Set explicitly, since a newly made file gets its mode from the umask of the test
            // run.
            ASSERT_EQ(::chmod(m_app->SourcePath().toLocal8Bit().constData(), static_cast<mode_t>(test.source)), 0);
            RepairToolScript(script);
            // The umask belongs to the whole process and is in force from the repair through the
            // save, so files made in either step are covered.
            const mode_t previousMask = ::umask(test.umask);
            Repair();
            ASSERT_TRUE(OnSavePage());
            // Kind, mode and umask go into the name in octal, such as "mended600-22", so each
            // round writes a new file and none takes over the mode of an earlier one.
            Browse(OutFolder() + QLatin1Char('/') + QLatin1String(what) + QString::number(test.source, 8) + QLatin1Char('-') +
                   QString::number(test.umask, 8));
            Save();
            ::umask(previousMask);
            struct stat status {};
            ASSERT_EQ(::stat(Box().toLocal8Bit().constData(), &status), 0);
            // The mask drops the file type and keeps the permission bits along with set-user-ID,
            // set-group-ID and sticky.
            EXPECT_EQ(static_cast<int>(status.st_mode & 07777), test.saved);
            PressBack();
        }
    }
}

// Runs one failing save and checks what all failures share: a single warning with the system's
// reason, a result of 0, and an output folder just as it was. A test supplies `arrange` to prepare
// the failure and `around` to call the save under special conditions.
class FailedSaveTest : public SaveTest {
protected:
    // `reason`: the system's words that follow the message.
    void Run(const char* what, const QString& reason, const std::function<void()>& arrange,
             const std::function<void(const std::function<void()>&)>& around) {
        SCOPED_TRACE(what);
        InstallSaveTools();
        SelectSource("clip.mp4", std::string(4 * 1024 * 1024, 'v'), QStringLiteral("mp4"));
        Browse(OutFolder() + QStringLiteral("/clip"));
        // Called after Browse, so that `arrange` can put a file at the destination without a
        // replace question, or browse again to another path. The folder and the earlier copy are
        // read after it, as it may change both.
        arrange();
        const QStringList filesBefore = FilesInOutFolder();
        const std::string before = QFile::exists(Box()) ? testsupport::readFile(Box().toStdString()) : std::string();

        around([this] { Save(); });

        ASSERT_EQ(m_boxes->Records().size(), 1u);
        EXPECT_EQ(m_boxes->Records()[0].text,
                  QStringLiteral("The repaired video file could not be saved to ") + Box() + QStringLiteral(".\n") + reason);
        EXPECT_EQ(m_boxes->Records()[0].style, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(Page()->m_bSaveResult, 0);
        EXPECT_EQ(FilesInOutFolder(), filesBefore);  // nothing partial left behind
        if (!before.empty()) {
            EXPECT_EQ(testsupport::readFile(Box().toStdString()), before);
        }
    }
    // The `around` for failures that need nothing special while the save runs.
    static void Plainly(const std::function<void()>& save) { save(); }
};

TEST_F(FailedSaveTest, TheSourceGoneIsReportedAndAnExistingCopyStays) {
    Run("source gone", QStringLiteral("No such file or directory."), [this] {
        testsupport::writeFile(Box().toStdString(), "earlier copy");
        QFile::remove(m_app->SourcePath());
    }, Plainly);
}

TEST_F(FailedSaveTest, AMissingDestinationFolderIsReported) {
    Run("folder missing", QStringLiteral("No such file or directory."), [this] {
        Browse(OutFolder() + QStringLiteral("/not there/clip"));
    }, Plainly);
    // The missing folder is reported and not created on the way.
    EXPECT_FALSE(QFile::exists(OutFolder() + QStringLiteral("/not there")));
}

TEST_F(FailedSaveTest, AWriteThatFailsHalfWayIsReportedAndAnExistingCopyStays) {
    Run("disk full", QStringLiteral("File too large."), [this] { testsupport::writeFile(Box().toStdString(), "earlier copy"); },
        [](const std::function<void()>& save) {
            // The limit lasts as long as this object, which is just the save: the 4 MiB source and
            // the earlier copy are written before it. The write that crosses 1 MiB fails, after
            // part of the copy has reached the disk.
            const testsupport::FileSizeLimit limit(1024 * 1024);  // below the source's 4 MiB
            save();
        });
}

}  // namespace
