// Long and odd file names on the pages: the file name always shows, the whole path is the
// tooltip, and nothing in a name is taken for markup.
#include "PageProbes.h"
#include "WizardFixture.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"

#include <QFontMetrics>
#include <QTextDocumentFragment>
#include <filesystem>

namespace {

class WholeNamesTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // A fixed size keeps the label's width the same from run to run, so whether a path has to
        // be shortened depends on its length and the font.
        RepairView()->resize(840, 470);  // the path label is 406 wide
    }
    CPathStatic* Label() const { return RepairView()->m_staticPath; }
    // Opens the file through the same command as the user, with the dialog's choice queued first.
    // Folders that already exist are accepted, so a test may open two files in one folder.
    QString Open(const std::string& folders, const std::string& name) {
        std::filesystem::create_directories(m_dir / folders);
        const QString path = MakeFile(folders + "/" + name, "data");
        m_dialogs->Choose(path);
        m_app->OnOpenVideo();
        return path;
    }
    int Width(const QString& text) const { return Label()->fontMetrics().horizontalAdvance(text); }
};

// What a tooltip shows, as text.
QString ShownTip(QWidget* widget) { return QTextDocumentFragment::fromHtml(TooltipAt(widget, {3, 3})).toPlainText(); }

// The path has over 130 characters of folders, far more than 406 pixels hold. The cut falls inside
// them, marked by an ellipsis (U+2026), and the tooltip keeps the full path.
TEST_F(WholeNamesTest, ALongSourcePathLosesTheMiddleOfItsFoldersNeverTheFileName) {
    const std::string deep = "Camera Uploads/" + std::string(60, 'a') + "/" + std::string(60, 'b');
    const QString path = Open(deep, "holiday clip (final cut).mp4");
    const QString shown = Label()->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/holiday clip (final cut).mp4"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(path.left(5)));
    EXPECT_LE(Width(shown), Label()->width());
    EXPECT_EQ(ShownTip(Label()), path);

    // Narrower, and the name still shows whole.
    Label()->resize(300, Label()->height());
    // Resizing alone must shorten the text again; the file is not reopened.
    EXPECT_TRUE(Label()->text().endsWith(QStringLiteral("/holiday clip (final cut).mp4")));
    EXPECT_LE(Width(Label()->text()), 300);
}

TEST_F(WholeNamesTest, AShortPathShowsWholeAndANameTooLongOnItsOwnKeepsItsEnds) {
    const QString shortPath = Open("v", "a.mp4");
    EXPECT_EQ(Label()->text(), shortPath);

    // Eighty letters are too wide even without folders, so here the name itself is cut, and its
    // ending with the extension must survive.
    const std::string name = std::string(80, 'n') + "-end.mkv";
    Open("v", name);
    const QString shown = Label()->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-end.mkv"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(Width(shown), Label()->width());
}

// ShownTip reads the tooltip as HTML, so a tag that was not escaped would vanish and
// "<b>clips</b>" would come back as "clips". The label needs no escaping, as its format is plain
// text.
TEST_F(WholeNamesTest, NamesThatLookLikeMarkupShowAsTyped) {
    const QString path = Open("<b>clips</b>", "<u>x.mp4");
    EXPECT_EQ(Label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(Label()->text(), path);
    EXPECT_EQ(ShownTip(Label()), path);

    m_app->SwitchPage(1);
    std::filesystem::create_directories(m_dir / "<i>out");
    const QString chosen = QString::fromStdString((m_dir / "<i>out" / "<u>y").string());
    m_dialogs->Choose(chosen);
    SaveView()->OnBrowse();
    // The box holds the name exactly as chosen; escaping belongs to the tooltip alone and must not
    // reach the path that is saved to.
    EXPECT_EQ(SaveView()->m_editDest->text(), chosen + QStringLiteral("_(recovered).mp4"));
    EXPECT_EQ(ShownTip(SaveView()->m_editDest), chosen + QStringLiteral("_(recovered).mp4"));
    for (QLabel* label : {SaveView()->m_staticDone, SaveView()->m_staticDestCaption})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    SaveView()->OnBack();
    EXPECT_TRUE(SaveView()->m_editDest->toolTip().isEmpty());  // an empty box has no tip
}

}  // namespace
