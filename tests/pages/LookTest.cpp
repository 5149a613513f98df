// The look of the pages: the save page with the repair page's band and wordmark.
#include "PageProbes.h"
#include "WizardFixture.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "resources/ResourceIds.h"


namespace {

bool isBlue(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 80; }
bool isWhite(QRgb pixel) { return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245; }

class LookTest : public WizardTest {};

TEST_F(LookTest, TheSavePageCarriesTheBandAndWordmarkAndSaveIsTheFilledButton) {
    m_app->m_bRepairPageActive = 0;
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

}  // namespace
