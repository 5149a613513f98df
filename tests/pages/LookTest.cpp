// The look of the pages, the progress dialog and the message boxes' buttons: one flat style in the
// artwork's blue, the save page with the repair page's band and wordmark.
#include "PageProbes.h"
#include "WizardFixture.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "resources/ResourceIds.h"
#include "workflow/DlgProgress.h"
#include "workflow/WizardFrame.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

bool isBlue(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 80; }
bool isWhite(QRgb pixel) { return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245; }

class LookTest : public WizardTest {};

TEST_F(LookTest, TheSavePageCarriesTheBandAndWordmarkAndSaveIsTheFilledButton) {
    m_app->SwitchPage(1);
    SaveView()->resize(840, 470);
    const QImage page = Grab(SaveView());
    const QImage picture = Bitmap(ids::IDB_SAVE_BACKGROUND);
    const auto bandBlue = [](QRgb pixel) { return qBlue(pixel) > 180 && qRed(pixel) < 120; };
    for (int x = 0; x < picture.width(); x += 7) EXPECT_TRUE(bandBlue(page.pixel(x, 3))) << x;  // the band, end to end
    int band = 0, letters = 0;
    for (int x = 600; x < 812; ++x) {
        const QRgb pixel = page.pixel(x, 30);  // through the product name
        band += !isWhite(pixel);
        letters += isWhite(pixel);
    }
    EXPECT_GT(band, 100);
    EXPECT_GT(letters, 10);

    // Inside the left end of each large button's shape, beside its word.
    const QPoint inShape(22, 28);
    EXPECT_TRUE(isBlue(Grab(SaveView()->m_btnSave).pixel(inShape)));
    EXPECT_TRUE(isWhite(Grab(SaveView()->m_btnBack).pixel(inShape)));
    EXPECT_TRUE(isWhite(Grab(SaveView()->m_btnPreview).pixel(inShape)));
}

TEST_F(LookTest, TheRepairIllustrationEndsInsideThePicture) {
    const QImage picture = Bitmap(ids::IDB_REPAIR_BACKGROUND);
    // The desk and everything on the wave stop short of the right edge: there the wave shows.
    for (int y = 60; y < 340; ++y) EXPECT_FALSE(isWhite(picture.pixel(picture.width() - 2, y))) << y;
}

TEST_F(LookTest, TheProgressDialogIsFlatAndStopLooksLikeAButton) {
    CDlgProgress dialog(m_app->MainWindow(), [](JobControl&) { return false; });  // a job that ends at once
    dialog.m_bRepairMode = true;
    QImage stop, bar;
    OnceDialogRuns([&](CDlgProgress* shown) {
        shown->m_progressBar->setValue(40);
        stop = Grab(shown->m_btnStop);
        bar = Grab(shown->m_progressBar);
    });
    dialog.DoModal();
    ASSERT_FALSE(stop.isNull());
    // An outline in the blue around a white face.
    const int middle = stop.height() / 2;
    EXPECT_TRUE(isBlue(stop.pixel(0, middle)));
    EXPECT_TRUE(isBlue(stop.pixel(stop.width() - 1, middle)));
    EXPECT_TRUE(isBlue(stop.pixel(stop.width() / 2, 0)));
    EXPECT_TRUE(isWhite(stop.pixel(3, middle)));
    // The bar: one plain blue up to 40 %, one plain pale track after it; no bevels, no gradients.
    const int row = bar.height() / 2;
    const QRgb done = bar.pixel(bar.width() / 10, row), left = bar.pixel(bar.width() * 9 / 10, row);
    EXPECT_EQ(done, qRgb(0, 117, 255));
    for (int x = 4; x < bar.width() * 38 / 100; ++x) EXPECT_EQ(bar.pixel(x, row), done) << x;
    for (int x = bar.width() * 42 / 100; x < bar.width() - 4; ++x) EXPECT_EQ(bar.pixel(x, row), left) << x;
    EXPECT_NE(left, done);
}

TEST_F(LookTest, ABoxsDefaultButtonIsFilledAndTheOthersOutlined) {
    QWidget box;
    auto* yes = new QPushButton(QStringLiteral("Yes"), &box);
    auto* no = new QPushButton(QStringLiteral("No"), &box);
    yes->setDefault(true);
    for (QPushButton* button : {yes, no}) button->resize(80, 26);
    const QImage filled = Grab(yes), outlined = Grab(no);
    EXPECT_TRUE(isBlue(filled.pixel(6, 13)));
    EXPECT_TRUE(isBlue(outlined.pixel(0, 13)));
    EXPECT_TRUE(isWhite(outlined.pixel(6, 13)));

    // A box's buttons carry their words only.
    QMessageBox question(QMessageBox::Question, QString(), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    for (QAbstractButton* button : question.buttons()) EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
}

}  // namespace
