/*
 * Checks what CToolButton paints, how it sizes itself and what its tooltip says, by loading
 * bitmaps by resource id and comparing grabs of the button with those bitmaps. Hover is produced
 * by events sent straight to the widget, so no real pointer is needed. Each test makes its own
 * button and shares no state with the others.
 */
#include "PageProbes.h"
#include "controls/ToolButton.h"
#include "resources/ResourceIds.h"

#include <QEnterEvent>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// sendEvent delivers before it returns, so the button has handled the hover by the next line and
// the event can live on the stack.
void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &event);
}

void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

struct ImagePair {
    int normal, hover;
    QSize size;
};

TEST(ToolButtonTest, TheButtonTakesTheSizeOfItsNormalImageAndKeepsItsPlace) {
    const ImagePair pairs[] = {
        {ids::IDB_ADD_FILE, ids::IDB_ADD_FILE_HOVER, {150, 150}},
        {ids::IDB_REPAIR_BUTTON, ids::IDB_REPAIR_BUTTON_HOVER, {130, 38}},  // hover image is 132 x 40
        {ids::IDB_ADD_FILE_DONE, ids::IDB_ADD_FILE_DONE, {150, 168}},
        {ids::IDB_BROWSE, ids::IDB_BROWSE_HOVER, {72, 22}},
    };
    // One button takes all the pairs in turn, so each load must also undo the size the last one
    // left. The starting 100 x 100 matches none of them.
    CToolButton button;
    button.setGeometry(100, 100, 100, 100);
    for (const ImagePair& pair : pairs) {
        EXPECT_TRUE(button.LoadImages(pair.normal, pair.hover));
        EXPECT_EQ(button.geometry(), QRect(QPoint(100, 100), pair.size)) << pair.normal;
    }
}

TEST(ToolButtonTest, HoverShowsTheHoverImageCutToTheNormalSizeAndPressShiftsIt) {
    CToolButton button;
    button.LoadImages(ids::IDB_REPAIR_BUTTON, ids::IDB_REPAIR_BUTTON_HOVER);
    const QImage normal = Bitmap(ids::IDB_REPAIR_BUTTON);
    const QImage hover = Bitmap(ids::IDB_REPAIR_BUTTON_HOVER);
    ASSERT_EQ(hover.size(), QSize(132, 40));
    // If the two pictures were alike here, the hover check below would pass even for a button that
    // never changed its image.
    ASSERT_FALSE(SamePicture(normal, hover.copy(0, 0, 130, 38)));

    EXPECT_TRUE(SamePicture(Grab(&button), normal));
    Enter(&button);
    EXPECT_TRUE(SamePicture(Grab(&button), hover.copy(0, 0, 130, 38)));
    Leave(&button);
    EXPECT_TRUE(SamePicture(Grab(&button), normal));

    // Pressed: the hover image one pixel down and right, white where it leaves the button bare.
    button.setDown(true);
    const QImage pressed = Grab(&button);
    // With the shift, button pixel (1, 1) shows hover pixel (0, 0) and (129, 37) shows (128, 36),
    // so 129 x 37 pixels of the image remain in view.
    EXPECT_TRUE(SamePicture(pressed.copy(1, 1, 129, 37), hover.copy(0, 0, 129, 37)));
    for (int x = 0; x < 130; ++x) EXPECT_EQ(pressed.pixel(x, 0), qRgb(255, 255, 255)) << x;
    for (int y = 0; y < 38; ++y) EXPECT_EQ(pressed.pixel(0, y), qRgb(255, 255, 255)) << y;
}

TEST(ToolButtonTest, AResizedButtonStillDrawsTheImageAtItsOwnSizeFromTheCorner) {
    CToolButton button;
    button.LoadImages(ids::IDB_SAVE, ids::IDB_SAVE_HOVER);
    button.resize(133, 60);
    EXPECT_TRUE(SamePicture(Grab(&button), Bitmap(ids::IDB_SAVE).copy(0, 0, 133, 60)));
}

TEST(ToolButtonTest, ASecondTooltipReplacesTheTextOfTheOneToolWhoseAreaStaysAsAdded) {
    CToolButton button;
    button.LoadImages(ids::IDB_ADD_FILE, ids::IDB_ADD_FILE_HOVER);
    EXPECT_TRUE(TooltipAt(&button, {10, 10}).isEmpty());  // no tool yet

    button.SetTooltipText(QStringLiteral("first"));
    // The tool got its area with the first text, when the button was 150 x 150. After this load
    // (10, 160) lies on the button but below that area, while (149, 149) is its last pixel.
    button.LoadImages(ids::IDB_ADD_FILE_DONE, ids::IDB_ADD_FILE_DONE);  // now 150 x 168
    button.SetTooltipText(QStringLiteral("second"));
    button.SetTooltipText(QString());  // no text: nothing changes
    EXPECT_EQ(TooltipAt(&button, {10, 10}), QStringLiteral("second"));
    EXPECT_EQ(TooltipAt(&button, {149, 149}), QStringLiteral("second"));
    EXPECT_TRUE(TooltipAt(&button, {10, 160}).isEmpty());  // outside the area the tool was given
}

TEST(ToolButtonTest, TheTooltipShowsItsTextAsItIs) {
    CToolButton button;
    button.LoadImages(ids::IDB_ADD_FILE, ids::IDB_ADD_FILE_HOVER);
    // Texts that look like rich text or entities: the tags must stay visible, and "&amp;" must not
    // turn into "&".
    for (const QString& text : {QStringLiteral("<u>under.mp4"), QStringLiteral("/videos/<b>bold</b> x.mp4"),
                                QStringLiteral("a &amp; b"), QStringLiteral("Start the Repair process.")}) {
        button.SetTooltipText(text);
        EXPECT_EQ(ShownCharacters(TooltipAt(&button, {10, 10})), text) << text.toStdString();
    }
}

}  // namespace
