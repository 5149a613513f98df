/*
 * Paints a wizard page's white background and picture and builds its labels and buttons; labels
 * made here and labels a page made itself pass through the same setup, so both look alike.
 */
#include "pages/PageParts.h"
#include "controls/ToolButton.h"
#include "platform/Bitmaps.h"
#include "platform/ControlIds.h"

#include <QLabel>
#include <QPainter>

void PaintPageBackground(QWidget* page, int bitmapId) {
    QPainter painter(page);
    // White goes down first: a page that sets WA_OpaquePaintEvent gets no erased background, so a
    // pixel left unpainted would keep stale content.
    painter.fillRect(page->rect(), Qt::white);
    painter.drawPixmap(0, 0, platform::LoadBitmap(bitmapId, page->devicePixelRatioF()));
}

void UsePageStaticBackground(QWidget* control) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, Qt::white);
    // Labels fill with Window and line edits with Base, so both roles are set.
    palette.setColor(QPalette::Base, Qt::white);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

QLabel* MakePageStatic(QWidget* page, int id, const QString& text, const QFont& font) {
    return SetUpPageStatic(new QLabel(page), id, text, font);
}

QLabel* SetUpPageStatic(QLabel* label, int id, const QString& text, const QFont& font) {
    // Without this a label guesses the format and would render tag-like text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    platform::SetControlId(label, id);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    UsePageStaticBackground(label);
    return label;
}

CToolButton* MakePageButton(QWidget* page, int id, const QString& text, int normalImage, int hoverImage,
                            const QString& tooltip) {
    auto* button = new CToolButton(page);
    platform::SetControlId(button, id);
    button->setText(text);
    button->LoadImages(normalImage, hoverImage);
    button->SetTooltipText(tooltip);
    return button;
}
