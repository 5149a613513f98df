// Dropping a file from another program on the wizard's pages.
#include "PageProbes.h"
#include "WizardFixture.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "platform/MessageBox.h"
#include "resources/ResourceIds.h"
#include "workflow/WizardFrame.h"

#include <QDialog>
#include <QDir>
#include <QLabel>

namespace {

// Plays drags from another program onto the pages and looks for their traces in the chosen source,
// the path label, the button picture and the recorded boxes.
class DropTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The base set-up comes first, as the page is used here. At 840 x 470 both the drop point
        // (420, 400) and the edge pixel (5, 200) lie inside the page.
        RepairView()->resize(840, 470);
    }
    QUrl FileUrl(const QString& path) const { return QUrl::fromLocalFile(path); }
    // The page's left edge, plain white outside a drag.
    QRgb EdgePixel() const { return Grab(RepairView()).pixel(5, 200); }
    void ExpectNothingChosen() const {
        EXPECT_TRUE(m_app->SourcePath().isEmpty());
        EXPECT_EQ(RepairView()->m_staticPath->text(), QStringLiteral("Please add corrput video file to repair."));
        EXPECT_TRUE(SamePicture(Grab(RepairView()->m_btnAddFile), Bitmap(ids::IDB_ADD_FILE)));
        EXPECT_TRUE(m_boxes->Records().empty());
    }
    const QPoint m_onPage{420, 400};
};

TEST_F(DropTest, AVideoFileDroppedOnTheRepairPageIsChosenAsWithOpen) {
    // The names mix upper and lower case, and each drop after the first must replace the file
    // chosen before it.
    for (const std::string name : {"holiday clip.mp4", "CAMERA.Mp4", "phone.m4v", "old.DIVX"}) {
        const QString clip = MakeFile(name, "data");
        ForeignDrag drag(RepairView(), m_onPage, {FileUrl(clip)});
        ASSERT_TRUE(drag.Accepted()) << name;
        ASSERT_TRUE(drag.Drop()) << name;
        EXPECT_EQ(m_app->SourcePath(), QDir::toNativeSeparators(clip));
        // The extension keeps its case and loses its dot: in "CAMERA.Mp4" the last dot is at 6, so
        // substr(7) gives "Mp4".
        EXPECT_EQ(m_app->SourceExt(), QString::fromStdString(name.substr(name.rfind('.') + 1)));
        EXPECT_EQ(RepairView()->m_staticPath->text(), QDir::toNativeSeparators(clip));
        EXPECT_TRUE(SamePicture(Grab(RepairView()->m_btnAddFile), Bitmap(ids::IDB_ADD_FILE_DONE))) << name;
    }
    EXPECT_TRUE(m_boxes->Records().empty());
    EXPECT_TRUE(m_dialogs->Requests().empty());  // no dialog on the way
}

TEST_F(DropTest, WhileAVideoIsOverThePageItShowsThatItTakesIt) {
    const QRgb white = qRgb(255, 255, 255);
    ASSERT_EQ(EdgePixel(), white);
    {
        ForeignDrag drag(RepairView(), m_onPage, {FileUrl(MakeFile("clip.mov", "x"))});
        ASSERT_TRUE(drag.Accepted());
        EXPECT_EQ(EdgePixel(), qRgb(0, 117, 255));
    }  // it leaves without a drop
    EXPECT_EQ(EdgePixel(), white);
    ExpectNothingChosen();

    // This drag is still alive when the edge is checked, so it is the drop that must clear the
    // blue, not the end of the drag.
    ForeignDrag drag(RepairView(), m_onPage, {FileUrl(MakeFile("clip.mov", "x"))});
    drag.Drop();
    EXPECT_EQ(EdgePixel(), white);
}

TEST_F(DropTest, AnythingElseIsRefusedAndChangesNothing) {
    const QString clip = MakeFile("a.mp4", "x");
    // A folder with a video's extension, so the name alone cannot get it accepted.
    QDir(QString::fromStdString(m_dir.path().string())).mkdir(QStringLiteral("film.mp4"));
    const struct {
        const char* what;
        QList<QUrl> urls;
    } cases[] = {
        {"two files", {FileUrl(clip), FileUrl(MakeFile("b.mp4", "y"))}},
        {"not a video", {FileUrl(MakeFile("notes.txt", "z"))}},
        {"no extension", {FileUrl(MakeFile("mp4", "z"))}},
        {"a folder", {FileUrl(QString::fromStdString((m_dir / "film.mp4").string()))}},
        {"not a local file", {QUrl(QStringLiteral("https://www.orvane.example/clip.mp4"))}},
        {"no file at all", {}},
    };
    for (const auto& refused : cases) {
        ForeignDrag drag(RepairView(), m_onPage, refused.urls);
        EXPECT_FALSE(drag.Accepted()) << refused.what;
        EXPECT_EQ(EdgePixel(), qRgb(255, 255, 255)) << refused.what;
        EXPECT_FALSE(drag.Drop()) << refused.what;  // released anyway
        ExpectNothingChosen();
    }
}

TEST_F(DropTest, ADroppedNameThatIsGoneIsReportedAsWithOpen) {
    const QString gone = QString::fromStdString((m_dir / "gone.mkv").string());
    ForeignDrag drag(RepairView(), m_onPage, {FileUrl(gone)});
    // The drag is accepted although no such file was made; that it is missing comes out only at
    // the drop, as one warning box.
    ASSERT_TRUE(drag.Accepted());
    drag.Drop();
    ASSERT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, gone + QStringLiteral(" file does not exists."));
    EXPECT_EQ(m_boxes->Records()[0].style, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_TRUE(m_app->SourcePath().isEmpty());  // not taken: the page and the source agree
    EXPECT_EQ(RepairView()->m_staticPath->text(), QStringLiteral("Please add corrput video file to repair."));
}

TEST_F(DropTest, WhileAModalWindowIsOpenTheRepairPageTakesNoDrop) {
    const QString clip = MakeFile("clip.mp4", "x");
    QDialog modal(m_app->MainWindow());
    // Both start as true, so the test fails if the queued call never runs.
    bool accepted = true, dropped = true;
    // Queued, so that it runs inside the event loop of exec() with the dialog already open. A
    // direct call would drag before there was a modal window.
    QMetaObject::invokeMethod(
        &modal,
        [&] {
            ForeignDrag drag(RepairView(), m_onPage, {FileUrl(clip)});
            accepted = drag.Accepted();
            dropped = drag.Drop();
            // Ends exec(), which would otherwise wait for a user and hang the test.
            modal.reject();
        },
        Qt::QueuedConnection);
    modal.exec();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(dropped);
    ExpectNothingChosen();
}

TEST_F(DropTest, TheSavePageTakesNoDrop) {
    m_app->SwitchPage(1);
    // A recognisable destination, so a drop that wrote its own path into the box would show. The
    // source path and the active page are checked as well, since a drop could also choose a new
    // source or lead back to the repair page.
    const QString destination = QStringLiteral("/videos/out_(recovered).mp4");
    SaveView()->m_editDest->setText(destination);
    ForeignDrag drag(SaveView(), m_onPage, {FileUrl(MakeFile("clip.mp4", "x"))});
    EXPECT_FALSE(drag.Accepted());
    EXPECT_FALSE(drag.Drop());
    EXPECT_TRUE(m_app->SourcePath().isEmpty());
    EXPECT_EQ(SaveView()->m_editDest->text(), destination);
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), SaveView());
}

}  // namespace
