// The about box and its two kinds of static text.
#include "ShellFixture.h"
#include "controls/StaticLink.h"
#include "controls/TransparentStatic.h"
#include "platform/Bitmaps.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "resources/ResourceIds.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrm.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {
// Builds the about box, or one of its label classes alone, on the shell fixture and checks it by
// geometry, by rendered pixels and by simulated clicks and keys. Dialogs and widgets are made
// afresh inside the tests, so no visited link or dialog result carries over. The link tests also
// read what the fixture records in m_opened and m_beeps, and one sets m_openSucceeds before its
// click to choose how the open ends. These two colours are matched against pixels of the grabbed
// links to tell an unvisited link from a visited one.
const QColor kLinkBlue(0, 0, 255);
const QColor kVisitedPurple(128, 0, 128);
}  // namespace

TEST_F(ShellTest, AboutBoxFollowsItsTemplate) {
    CAboutDlg about(Frame());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Orvane Video Repair"));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    // The expected rectangles are converted with the dialog's own font, so they follow whatever
    // font the test machine gives it instead of fixed pixel counts.
    const platform::DialogUnits units(about.font());
    EXPECT_EQ(about.size(), units.Size(261, 233));

    struct Control {
        int id;
        QString text;
        QRect units;
    };
    const Control controls[] = {
        {ids::IDC_STATIC_NAME_VERSION, QStringLiteral("Orvane Video Repair \nVersion 19.0"), {70, 65, 114, 18}},
        {ids::IDC_STATIC_WEBSITE_CAPTION, QStringLiteral("Company Website  : "), {31, 121, 70, 8}},
        {ids::IDC_STATIC_SALES_CAPTION, QStringLiteral("Sales\t\t    :"), {31, 135, 66, 8}},
        {ids::IDC_STATIC_SUPPORT_CAPTION, QStringLiteral("Support\t\t    :"), {31, 149, 65, 8}},
        {ids::IDC_LINK_WEBSITE, QStringLiteral("Software Homepage"), {111, 122, 66, 8}},
        {ids::IDC_LINK_SALES, kTestSalesEmail, {111, 135, 103, 8}},
        {ids::IDC_LINK_SUPPORT, kTestSupportEmail, {111, 148, 110, 8}},
        {ids::IDC_STATIC_FFMPEG_NOTE, QStringLiteral("This software is using FFmpeg free Dlls. "), {60, 203, 135, 8}},
    };
    for (const Control& c : controls) {
        // The cast gives null both for a missing id and for a child that is not a QLabel, so the
        // assertion has to stop the test before the label is used.
        auto* label = qobject_cast<QLabel*>(platform::FindChildById(&about, c.id));
        ASSERT_NE(label, nullptr) << c.id;
        EXPECT_EQ(label->text(), c.text) << c.id;
        // A static may be wider than the template says, so that its text shows whole.
        const QRect templateRect = units.Rect(c.units.x(), c.units.y(), c.units.width(), c.units.height());
        EXPECT_EQ(label->pos(), templateRect.topLeft()) << c.id;
        EXPECT_EQ(label->height(), templateRect.height()) << c.id;
        EXPECT_GE(label->width(), templateRect.width()) << c.id;
    }
    EXPECT_EQ(about.m_staticNameVersion->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(platform::FindChildById(&about, ids::IDC_STATIC_NOTICE)->geometry(), units.Rect(27, 90, 212, 8));
    EXPECT_EQ(about.m_btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(about.m_btnOK->geometry(), units.Rect(96, 175, 50, 14));

    // A link's target is separate from its caption: the website link shows "Software Homepage" but
    // opens an address, and the mail links need the mailto: prefix.
    EXPECT_EQ(about.m_linkWebsite->m_strTarget, QStringLiteral("https://web.test.example/"));
    EXPECT_EQ(about.m_linkSales->m_strTarget, QStringLiteral("mailto:buy@test.example"));
    EXPECT_EQ(about.m_linkSupport->m_strTarget, QStringLiteral("mailto:help@test.example"));
}

TEST_F(ShellTest, AboutBoxPictureCoversTheWholeDialog) {
    CAboutDlg about(Frame());
    ASSERT_FALSE(about.m_hBackground.isNull());
    // The picture's size is divided by its own pixel ratio before the comparison, because the
    // dialog's size is in logical pixels.
    EXPECT_EQ(about.m_hBackground.deviceIndependentSize().toSize(), about.size());
    const QImage shown = about.grab().toImage();
    // The reference is loaded at the ratio of the grab, so that both images have the same scale
    // and can be compared at equal coordinates.
    const QImage picture = platform::LoadBitmap(ids::IDB_ABOUT_BACKGROUND, shown.devicePixelRatio()).toImage();
    // Where no control lies the dialog is the picture, pixel for pixel: the band at the top, and
    // the whole last column and row, which no control reaches.
    const int right = about.width() - 1, bottom = about.height() - 1;
    // Each comparison adds 0 or 1, so a mismatch gives one total instead of a failure per pixel.
    // The bottom right corner is counted in both loops, which does not matter when the total must
    // be 0.
    int differing = 0;
    for (int y = 0; y <= bottom; ++y) differing += shown.pixelColor(right, y) != picture.pixelColor(right, y);
    for (int x = 0; x <= right; ++x) differing += shown.pixelColor(x, bottom) != picture.pixelColor(x, bottom);
    for (const QPoint at : {QPoint(0, 0), QPoint(5, 5), QPoint(200, 30), QPoint(370, 60)})
        differing += shown.pixelColor(at) != picture.pixelColor(at);
    EXPECT_EQ(differing, 0);
}

TEST_F(ShellTest, AboutBoxTextsShowWholeAtOneAndTwoTimesTheSize) {
    CAboutDlg about(Frame());
    for (const qreal ratio : {1.0, 2.0}) {
        for (QLabel* label : about.findChildren<QLabel*>()) {
            // The label alone on white at this pixel ratio: a letter cut off by the label's edge
            // leaves ink in its last column.
            QImage image(label->size() * ratio, QImage::Format_RGB32);
            // The image is made in device pixels and then told its ratio, so painting in logical
            // units fills it: a label of 100 by 20 at ratio 2 gets an image of 200 by 40.
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            // Leaving out DrawWindowBackground keeps the white fill behind the text; a painted
            // background would count as ink.
            label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const int last = image.width() - 1;
            int inkInLastColumns = 0;
            // The strip checked is one logical pixel wide: in an image 200 wide at ratio 2 it is
            // columns 198 and 199, at ratio 1 the last column alone.
            for (int y = 0; y < image.height(); ++y)
                for (int x = last - static_cast<int>(ratio) + 1; x <= last; ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255)) ++inkInLastColumns;
            EXPECT_EQ(inkInLastColumns, 0) << label->text().toStdString() << " at " << ratio;
            EXPECT_LE(label->geometry().right(), about.rect().right()) << label->text().toStdString();
        }
    }
}

TEST_F(ShellTest, AboutBoxEndsWithOkEnterAndEsc) {
    struct Case {
        const char* name;
        std::function<void(CAboutDlg&)> act;
        int result;
    };
    const Case cases[] = {
        {"OK", [](CAboutDlg& about) { QTest::mouseClick(about.m_btnOK, Qt::LeftButton); }, QDialog::Accepted},
        {"Enter", [](CAboutDlg& about) { QTest::keyClick(&about, Qt::Key_Return); }, QDialog::Accepted},
        {"Esc", [](CAboutDlg& about) { QTest::keyClick(&about, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        CAboutDlg about(Frame());
        about.show();
        // A new dialog's result is 0, which equals Rejected, so the Esc case could pass without
        // the key doing anything. -1 is neither Accepted nor Rejected.
        about.setResult(-1);
        // The keys go to the dialog itself, not to a child: QDialog turns Return into a click on
        // its default button and Escape into a reject.
        c.act(about);
        EXPECT_EQ(about.result(), c.result) << c.name;
        EXPECT_FALSE(about.isVisible()) << c.name;
    }
}

TEST_F(ShellTest, LinkTurnsVisitedOnlyAfterASuccessfulOpen) {
    for (const bool succeeds : {true, false}) {
        CAboutDlg about(Frame());
        about.show();
        m_openSucceeds = succeeds;
        m_opened.clear();
        // Both passes share one fixture, so beeps are counted as a difference and m_opened is
        // emptied before the click.
        const int beepsBefore = m_beeps;
        QTest::mouseClick(about.m_linkSales, Qt::LeftButton);

        EXPECT_EQ(m_opened, QStringList{QStringLiteral("mailto:buy@test.example")});
        EXPECT_EQ(about.m_linkSales->m_bVisited, succeeds);
        EXPECT_EQ(m_beeps - beepsBefore, succeeds ? 0 : 1);
        // The underline is drawn in the link's colour: count its pure pixels.
        const QImage link = about.m_linkSales->grab().toImage();
        EXPECT_GT(CountPixels(link, succeeds ? kVisitedPurple : kLinkBlue), 20) << succeeds;
        // None of the other colour may remain, so a link drawn partly in its old colour fails too.
        EXPECT_EQ(CountPixels(link, succeeds ? kLinkBlue : kVisitedPurple), 0) << succeeds;
        // The other links keep their blue.
        EXPECT_GT(CountPixels(about.m_linkSupport->grab().toImage(), kLinkBlue), 20);
        EXPECT_FALSE(about.m_linkSupport->m_bVisited);
    }
}

TEST_F(ShellTest, LinkWithoutTargetOpensItsOwnTextAndKeepsIt) {
    CStaticLink link(QStringLiteral("https://own.test.example/"));
    link.resize(200, 20);
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    link.setText(QStringLiteral("changed caption"));
    QTest::mouseClick(&link, Qt::LeftButton);
    // The caption changes between the clicks, so the second entry shows that the address first
    // opened is kept and the new text is not used.
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("https://own.test.example/"), QStringLiteral("https://own.test.example/")}));
    EXPECT_TRUE(link.m_bVisited);
}

TEST_F(ShellTest, TransparentStaticDrawsBlackTextStraightOnTheParentsPicture) {
    // A parent with a picture of its own: red everywhere. (A grab repaints parent and static
    // afresh, so it shows what one paint draws, not what a screen would keep between paints.)
    class RedParent : public QWidget {
    protected:
        // The temporary painter is destroyed at the end of the statement, which ends the painting
        // before paintEvent returns.
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    } parent;
    parent.resize(300, 40);
    auto* text = new CTransparentStatic(QStringLiteral("A rather long first text WWWWWW"), &parent);
    text->setGeometry(0, 0, 300, 40);
    parent.show();
    const QImage first = parent.grab().toImage();
    EXPECT_GT(first.width() * first.height() - CountPixels(first, Qt::red), 100);  // the text is there

    text->setText(QStringLiteral("x"));
    const QImage second = parent.grab().toImage();
    // Black text smoothed onto the red, and no background of the static's own.
    const int black = CountPixels(second, [](QColor pixel) { return pixel != Qt::red && pixel.green() == 0 && pixel.blue() == 0; });
    const int other = CountPixels(second, [](QColor pixel) { return pixel.green() != 0 || pixel.blue() != 0; });
    EXPECT_GT(black, 0);
    EXPECT_EQ(other, 0);
}
