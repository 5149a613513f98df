// A file a later launch handed over: taken where a drop would be, else the user is told why; and
// the desktop entry offers the program for the video types the open dialog shows.
#include "WizardFixture.h"
#include "platform/MessageBox.h"
#include "workflow/VideoFilter.h"
#include "workflow/WizardFrame.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QTimer>
#include <filesystem>

namespace {

// The %1 takes the path of the handed-over file through arg(), so the path stands on a line of its
// own above the reason.
const QString kBusyText = QStringLiteral("%1\nwas not opened, because the wizard is busy. Open it again when the wizard has finished.");

class HandOverTest : public WizardTest {};

// Every row goes through the same steps, and the expected source tells the outcome: the video's
// path when it was taken, the earlier one when nothing changed. A refusal adds exactly one
// warning, while an empty hand-over is silent.
TEST_F(HandOverTest, AHandedOverFileIsTakenWhereADropWouldBeAndOtherwiseTheUserIsToldWhy) {
    const QString earlier = MakeFile("earlier.mp4", "e");
    // The upper-case extension makes the accepted row also require that the extension is matched
    // without regard to case.
    const QString video = MakeFile("clip.MKV", "v");
    const QString notes = MakeFile("notes.txt", "n");
    // A directory whose name passes as a video, so a check of the extension alone would take it.
    std::filesystem::create_directory(m_dir / "folder.mp4");
    const QString folder = QString::fromStdString((m_dir / "folder.mp4").string());
    // This path is never created: its name is that of a video, and only its absence can refuse it.
    const QString missing = QString::fromStdString((m_dir / "gone.mp4").string());
    struct Case {
        const char* name;
        QString file;
        bool onSavePage;
        QString taken;  // the source afterwards
        QString box;    // empty: none
    };
    const Case cases[] = {
        {"a video", video, false, video, {}},
        {"no file: only to the front", QString(), false, earlier, {}},
        {"a video that is not there", missing, false, earlier, missing + QStringLiteral(" file does not exists.")},
        {"no video", notes, false, earlier,
         notes + QStringLiteral("\nwas not opened, because it is not a video file the wizard can repair.")},
        {"a folder named like a video", folder, false, earlier,
         folder + QStringLiteral("\nwas not opened, because it is not a video file the wizard can repair.")},
        {"a video while the save page shows", video, true, earlier,
         video + QStringLiteral("\nwas not opened, because the repaired video has not been saved yet. Save it, or go Back "
                                "to choose another video.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may leave another source or the save page behind, so the first page and the
        // earlier source are put back before the next one starts. The save page is shown last,
        // once a source is selected.
        m_app->SwitchPage(0);
        SelectSource(earlier);
        if (c.onSavePage) m_app->SwitchPage(1);
        // Minimized first, so that the check below proves that the hand-over restored the window.
        // This is expected of refused files as well.
        m_app->MainWindow()->showMinimized();
        // The records pile up over the rows, so each row counts from here.
        const std::size_t boxesBefore = m_boxes->Records().size();

        m_app->OnHandedOver(c.file);
        EXPECT_EQ(m_app->SourcePath(), c.taken);
        EXPECT_FALSE(m_app->MainWindow()->isMinimized());
        EXPECT_EQ(m_app->RepairPageActive(), !c.onSavePage);  // the page stays as it was
        if (c.box.isEmpty()) {
            EXPECT_EQ(m_boxes->Records().size(), boxesBefore);
        } else {
            // This has to be an assertion that ends the test, because back() below needs at least
            // one record.
            ASSERT_EQ(m_boxes->Records().size(), boxesBefore + 1);
            EXPECT_EQ(m_boxes->Records().back().text, c.box);
            EXPECT_EQ(m_boxes->Records().back().style, platform::MB_OK | platform::MB_ICONWARNING);
        }
    }
}

// The hand-over is made from within the dialog's hook, while OnRepair has not yet returned. The
// one box afterwards must be the busy message, which also shows that the repair itself reported
// nothing.
TEST_F(HandOverTest, WhileAJobRunsTheFileIsNotTakenAndTheJobGoesOn) {
    InstallRepairTools();
    const QString source = MakeFile("running.mp4", std::string(20000, 'r'));
    const QString video = MakeFile("next.mp4", "n");
    SelectSource(source);
    // Stays false if the hook does not run, so the test cannot pass without a hand-over made
    // during the job.
    bool dialogWasOpen = false;
    OnceDialogRuns([&](CDlgProgress* dialog) {
        dialogWasOpen = dialog->isVisible();
        m_app->OnHandedOver(video);
    });
    m_app->OnRepair();
    EXPECT_TRUE(dialogWasOpen);
    EXPECT_EQ(m_app->SourcePath(), source);
    EXPECT_TRUE(OnSavePage());  // the repair ended as it would have
    ASSERT_EQ(m_boxes->Texts().size(), 1);
    EXPECT_EQ(m_boxes->Texts()[0], kBusyText.arg(video));
}

TEST(DesktopEntryTest, OffersTheProgramForExactlyTheVideoTypesOfTheOpenDialogAndPassesTheFile) {
    QFile entry(QStringLiteral(ORVANE_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QString exec, mimeTypes;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        // The key must start the line, so a TryExec= line is not mistaken for this one. The 5 and
        // the 9 below are the lengths of "Exec=" and "MimeType=".
        if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5);
        if (line.startsWith(QLatin1String("MimeType="))) mimeTypes = line.mid(9);
    }
    // %f is the desktop entry's field code for a single file. Without it a launcher would start
    // the program but not pass the chosen file.
    EXPECT_EQ(exec, QStringLiteral("orvane-video-repair %f"));

    const QMimeDatabase types;
    QSet<QString> declared;
    // A list in a desktop entry usually ends with a semicolon; the empty part after it must not be
    // looked up as a type.
    for (const QString& name : mimeTypes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QMimeType type = types.mimeTypeForName(name);
        EXPECT_TRUE(type.isValid()) << name.toStdString();
        EXPECT_EQ(type.name(), name) << "an alias, not the type's own name";
        declared.insert(type.name());
    }
    // Every extension of the filter has its type declared (where a name has several types, as
    // ".ts" has, the video one), and every declared type is one of some extension of the filter.
    QSet<QString> ofTheFilter;
    // The filter's second field holds the patterns: from "Videos|*.mp4;*.mkv" this takes "*.mp4"
    // and "*.mkv".
    const QStringList patterns = VideoFileFilter().section(QLatin1Char('|'), 1, 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_FALSE(patterns.isEmpty());
    for (const QString& pattern : patterns) {
        bool covered = false;
        // Dropping the star and adding a stem turns "*.mp4" into "x.mp4", a name the database can
        // look up. It may return several types, and one declared type among them is enough.
        for (const QMimeType& type : types.mimeTypesForFileName(QStringLiteral("x") + pattern.mid(1))) {
            ofTheFilter.insert(type.name());
            covered = covered || declared.contains(type.name());
        }
        EXPECT_TRUE(covered) << pattern.toStdString();
    }
    for (const QString& name : declared) EXPECT_TRUE(ofTheFilter.contains(name)) << name.toStdString();
}

}  // namespace
