// The status bar's elements and link, and the colours the theme gives the bars.
#include "ShellFixture.h"
#include "controls/ColorThemeManager.h"
#include "pages/SaveOptionView.h"
#include "shell/MainFrm.h"
#include "shell/StatusBarLink.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>

namespace {
const QColor kStatusBlue(24, 129, 173);

// True when `colour` lies between the status-bar blue and white: the background, or white text
// smoothed onto it.
bool blueOrWhiteOnBlue(QColor colour) {
    const double share = (colour.red() - 24) / (255.0 - 24);  // how much white
    const auto near = [share](int channel, int blue) { return std::abs(channel - (blue + share * (255 - blue))) <= 3; };
    return share >= -0.01 && share <= 1.01 && near(colour.green(), 129) && near(colour.blue(), 173);
}
}  // namespace

TEST_F(ShellTest, StatusBarHasItsElementsInOrder) {
    const QList<QWidget*> elements = Frame()->m_wndStatusBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QString separator = QStringLiteral("|");
    QStringList shown;
    for (QWidget* element : elements) {
        if (auto* label = qobject_cast<QLabel*>(element)) shown << label->text();
        else shown << separator;
    }
    const QStringList expected{QStringLiteral("Visit:"), separator, QStringLiteral("Software Homepage"), separator,
                               QString(36, QLatin1Char(' ')), QString(27, QLatin1Char(' ')), separator,
                               QStringLiteral(" "), separator};
    EXPECT_EQ(shown, expected);

    const QFont font = Frame()->m_wndStatusBar->font();
    EXPECT_EQ(font.family(), QStringLiteral("Open Sans"));
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.ascent() + metrics.descent(), 15);
}

TEST_F(ShellTest, StatusBarLinkOpensTheHomePage) {
    auto* link = Frame()->m_wndStatusBar->findChild<CStatusBarLink*>();
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("https://web.test.example/video-repair/")});
}

class SavedFolderTest : public ShellTest {
protected:
    // The first blank field, where a save tells where it went.
    CStatusBarLink* Field() const {
        return qobject_cast<CStatusBarLink*>(
            Frame()->m_wndStatusBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).at(4));
    }
    // A complete save of a source into `folder` (made under the test's folder), through the page.
    QString SaveInto(const std::string& folder) {
        std::filesystem::create_directories(m_dir / folder);
        const QString destination = QString::fromStdString((m_dir / folder).string());
        m_dialogs->Choose(destination + QStringLiteral("/clip"));
        SaveView()->OnBrowse();
        SaveView()->OnSave();
        QCoreApplication::processEvents();  // the bar lays its elements out again
        return destination;
    }
    void SetUp() override {
        ShellTest::SetUp();
        InstallTool(QStringLiteral("ZMTS"));
        InstallTool(QStringLiteral("ZMTD"));
        m_app->SetSource(MakeFile("source.mp4", "video bytes"), QStringLiteral("mp4"));
        ShowSavePage();
    }
};

TEST_F(SavedFolderTest, AfterASaveTheBlankFieldIsALinkThatOpensTheFolder) {
    ASSERT_NE(Field(), nullptr);
    EXPECT_EQ(Field()->text(), QString(36, QLatin1Char(' ')));
    QTest::mouseClick(Field(), Qt::LeftButton);
    EXPECT_TRUE(m_opened.isEmpty());  // nothing to open before a save

    const QString folder = SaveInto("<b>saved</b> clips");
    ASSERT_EQ(m_boxes->Texts(), QStringList{QStringLiteral("File Saved Successfully.")});
    EXPECT_EQ(Field()->text(), QStringLiteral("Saved to ") + folder);
    EXPECT_EQ(Field()->textFormat(), Qt::PlainText);
    QTest::mouseClick(Field(), Qt::LeftButton);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(folder).toString());
    EXPECT_EQ(QUrl(m_opened[0]).toLocalFile(), folder);
}

TEST_F(SavedFolderTest, ANewSourceBlanksTheFieldAgain) {
    SaveInto("saved");
    ASSERT_TRUE(Field()->text().startsWith(QStringLiteral("Saved to ")));
    m_app->OnDropVideo(MakeFile("next.mp4", "other video"));
    EXPECT_EQ(Field()->text(), QString(36, QLatin1Char(' ')));
    EXPECT_TRUE(Field()->toolTip().isEmpty());
    m_opened.clear();
    QTest::mouseClick(Field(), Qt::LeftButton);
    EXPECT_TRUE(m_opened.isEmpty());  // the folder of the earlier video is no longer offered
}

TEST_F(SavedFolderTest, AFolderTooLongForTheBarKeepsItsOwnNameAndTheBarItsElements) {
    const std::string deep = std::string(70, 'a') + "/" + std::string(70, 'b') + "/Holiday 2026";
    const QString folder = SaveInto(deep);
    const QString shown = Field()->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Saved to "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Holiday 2026"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    const QList<QWidget*> elements = Frame()->m_wndStatusBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_LE(elements.last()->geometry().right(), Frame()->m_wndStatusBar->contentsRect().right());
    QTest::mouseClick(Field(), Qt::LeftButton);
    EXPECT_EQ(m_opened, QStringList{QUrl::fromLocalFile(folder).toString()});
}

TEST_F(ShellTest, StatusBarIsBlueWithWhiteTextOverItsWholeArea) {
    const QImage bar = Frame()->m_wndStatusBar->grab().toImage();
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(CountPixels(bar, blueOrWhiteOnBlue), bar.width() * bar.height());
    const int whiteTextPixels = CountPixels(bar, [](QColor pixel) { return pixel.red() > 200; });
    EXPECT_GT(whiteTextPixels, 20);  // "Visit:" and the link are there, in white
    // Where no element stands the bar is the blue itself, to its last pixel.
    for (int y = 0; y < bar.height(); ++y) EXPECT_EQ(bar.pixelColor(bar.width() - 1, y), kStatusBlue) << y;
}

TEST_F(ShellTest, MenuBarIsWhiteWithBlackText) {
    const QImage bar = Frame()->m_wndMenuBar->grab().toImage();
    ASSERT_FALSE(bar.isNull());
    const auto grey = [](QColor pixel) {
        return std::abs(pixel.red() - pixel.green()) <= 2 && std::abs(pixel.green() - pixel.blue()) <= 2;
    };
    EXPECT_EQ(CountPixels(bar, grey), bar.width() * bar.height());  // black text smoothed onto white, nothing else
    const int darkPixels = CountPixels(bar, [](QColor pixel) { return pixel.red() < 100; });
    EXPECT_GT(darkPixels, 10);  // "File" and "Help"
    // Below the items and right of them the bar is white, not the default style's grey.
    for (int x = 0; x < bar.width(); ++x) EXPECT_EQ(bar.pixelColor(x, bar.height() - 1), QColor(Qt::white)) << x;
    for (int y = 0; y < bar.height(); ++y) EXPECT_EQ(bar.pixelColor(bar.width() - 1, y), QColor(Qt::white)) << y;
}

TEST_F(ShellTest, OnlyTheFramesStatusBarIsBlue) {
    QStatusBar other;
    other.setSizeGripEnabled(false);
    other.resize(200, 22);
    other.show();
    const QImage image = other.grab().toImage();
    EXPECT_EQ(CountPixels(image, QColor(Qt::white)), image.width() * image.height());
}
