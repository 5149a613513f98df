// What the wizard's menus, tooltips, boxes and dialogs look like beside its pages: one face, icons
// sharp at the screen's scale, file dialog columns that show their texts whole. The tests run at
// 1x and again at 2x (QT_SCALE_FACTOR).
#include "ProcessRun.h"
#include "WizardFixture.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "resources/Artwork.h"
#include "resources/ResourceIds.h"
#include "workflow/DlgProgress.h"
#include "workflow/WizardFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

const std::string kPageFace = "Open Sans";

// The face the font system really draws the widget's text in.
std::string drawnFace(const QWidget* widget) { return QFontInfo(widget->font()).family().toStdString(); }

class DesktopLookTest : public WizardTest {};

TEST_F(DesktopLookTest, MenusTooltipsBoxesAndDialogsWearThePagesFace) {
    QMenuBar* menuBar = m_app->MainWindow()->menuBar();
    ASSERT_FALSE(menuBar->actions().isEmpty());
    EXPECT_EQ(drawnFace(menuBar), kPageFace);
    QMenu* firstMenu = menuBar->actions().constFirst()->menu();
    ASSERT_NE(firstMenu, nullptr);
    EXPECT_EQ(drawnFace(firstMenu), kPageFace);

    QToolTip::showText(m_app->MainWindow()->geometry().center(), QStringLiteral("tip"), m_app->MainWindow());
    QWidget* tip = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(drawnFace(tip), kPageFace);
    QToolTip::hideText();

    const std::unique_ptr<QMessageBox> box = platform::MakeMessageBox(QStringLiteral("Saved?"), platform::MB_OK);
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(drawnFace(text), kPageFace);
    for (QAbstractButton* button : box->buttons()) EXPECT_EQ(drawnFace(button), kPageFace);

    const std::unique_ptr<QFileDialog> dialog =
        platform::MakeFileDialog(m_app->MainWindow(), platform::FileDialogKind::Open, platform::FileDialogOptions{});
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(drawnFace(view), kPageFace);
    EXPECT_EQ(drawnFace(view->header()), kPageFace);

    // The dialog templates keep their 8 points, and their status lines show whole in the face.
    CDlgProgress progress(m_app->MainWindow(), {});
    EXPECT_EQ(drawnFace(progress.m_staticStatus), kPageFace);
    EXPECT_EQ(progress.font().pointSize(), 8);
    for (const QString& status : {QStringLiteral("Please wait video file repair process is active... "),
                                 QStringLiteral("Please wait video file saving process is active... ")})
        EXPECT_LE(progress.m_staticStatus->fontMetrics().horizontalAdvance(status), progress.m_staticStatus->width());
}

// The artwork `id` drawn straight from its vector source at `size` device pixels, on white.
QImage drawnFromVector(int id, QSize size) {
    QSvgRenderer renderer(QString::fromLatin1(FindArtwork(id)->resourcePath));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// A box's icon as it is on the screen, flattened on white, one pixel per device pixel.
QImage onWhite(QPixmap pixmap) {
    pixmap.setDevicePixelRatio(1);
    QImage image(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, pixmap);
    return image;
}

int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

TEST_F(DesktopLookTest, BoxIconsAreDrawnFromVectorsAtTheScreensScale) {
    struct IconCase {
        unsigned style;
        int artwork;
    };
    const IconCase cases[] = {
        {platform::MB_YESNO | platform::MB_ICONQUESTION, ids::IDI_BOX_QUESTION},
        {platform::MB_OK | platform::MB_ICONWARNING, ids::IDI_BOX_WARNING},
        {platform::MB_OK | platform::MB_ICONINFORMATION, ids::IDI_BOX_INFORMATION},
    };
    for (const IconCase& c : cases) {
        const std::unique_ptr<QMessageBox> box = platform::MakeMessageBox(QStringLiteral("Go on?"), c.style);
        box->show();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        ASSERT_NE(label, nullptr) << c.style;
        const QPixmap shown = label->pixmap();
        ASSERT_FALSE(shown.isNull()) << c.style;
        // One pixel of the picture per pixel of the screen, and that pixel the vector's own: a
        // bitmap enlarged to the scale would blur every edge.
        EXPECT_EQ(shown.devicePixelRatio(), box->devicePixelRatio()) << c.style;
        EXPECT_EQ((shown.deviceIndependentSize() * box->devicePixelRatio()).toSize(), shown.size()) << c.style;
        EXPECT_LE(largestChannelDifference(onWhite(shown), drawnFromVector(c.artwork, shown.size())), 2) << c.style;
        box->hide();
    }
}

TEST_F(DesktopLookTest, TheFileDialogShowsItsSizeTypeAndDateColumnsWhole) {
    // Names, sizes and dates of every width the folder can have, a long name among them.
    MakeFile("clip.mp4", std::string(1234567, 'v'));
    MakeFile("a recording from the camera of the living room at the birthday party.mkv", "x");
    MakeFile("z", "");
    // Enough of them for the view to scroll down, which takes the scroll bar's width from it.
    for (int i = 0; i < 40; ++i) MakeFile("take " + std::to_string(i) + ".mp4", std::string(static_cast<std::size_t>(i) * 100, 't'));
    platform::FileDialogOptions options;
    options.initialFolder = QString::fromStdString(m_dir.path().string());
    const std::unique_ptr<QFileDialog> dialog =
        platform::MakeFileDialog(m_app->MainWindow(), platform::FileDialogKind::Open, options);
    dialog->setViewMode(QFileDialog::Detail);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(model, nullptr);
    dialog->show();
    const QModelIndex folder = model->index(options.initialFolder);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return model->rowCount(folder) >= 43 && !model->index(0, 3, folder).data().toString().isEmpty();
        },
        std::chrono::milliseconds(30000)));
    QCoreApplication::processEvents();  // the fitting is queued after the folder's rows

    QHeaderView* header = view->header();
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        // What the column's rows and its heading need, as the view measures them for its own fitting.
        EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)) << column;
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    }
    // Every column is within the view, with nothing to scroll to the side, and the dialog within the screen.
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_LE(header->length(), view->viewport()->width());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->geometry()));
    dialog->hide();
}

}  // namespace
