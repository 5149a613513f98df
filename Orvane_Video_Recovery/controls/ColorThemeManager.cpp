/*
 * Paints the application's bars, push buttons, progress bars and message-box icons in one white
 * and blue look, with Fusion wrapped as the base for elements that have no case here. Qt calls the
 * overrides while widgets paint; drawPrimitive and drawControl sort the requests by element,
 * sending bars to OnFillBarBackground and push buttons to the two DrawFlatButton methods. The
 * status bar pointer is the only state: it decides which bar is blue and which widget gets white
 * text. SetStatusBar has to run before that bar is polished, since it neither polishes nor
 * repaints.
 */
#include "controls/ColorThemeManager.h"
#include "platform/Bitmaps.h"
#include "resources/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>

const QColor CColorThemeManager::kBarColour(255, 255, 255);
const QColor CColorThemeManager::kStatusBarColour(24, 129, 173);
const QColor CColorThemeManager::kStatusTextColour(255, 255, 255);
const QColor CColorThemeManager::kArtworkBlue(0, 117, 255);

namespace {
const QColor kPressedBlue(0, 92, 204);
const QColor kHoverTint(232, 242, 255);
const QColor kTrackColour(226, 238, 250);
const QColor kDisabledGrey(190, 196, 204);
constexpr qreal kCornerRadius = 3;

// Shared by panel and label, so that white text goes with a blue face. Callers test for a disabled
// button first when they pick colours: a disabled default button is white with grey text.
bool isFilled(const QStyleOptionButton& button) {
    return button.features.testFlag(QStyleOptionButton::DefaultButton) || button.state.testFlag(QStyle::State_Sunken) ||
           button.state.testFlag(QStyle::State_On);
}
}  // namespace

// QProxyStyle takes ownership of the Fusion instance; naming it keeps the desktop's native style
// from becoming the base.
CColorThemeManager::CColorThemeManager() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

CColorThemeManager* CColorThemeManager::SetDefaultManager() {
    auto* manager = new CColorThemeManager;
    QApplication::setStyle(manager);  // the application owns it from here on
    QPalette light = manager->standardPalette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Button, Qt::white);
    QApplication::setPalette(light);
    return manager;
}

QIcon CColorThemeManager::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const {
    switch (standardIcon) {
    case SP_MessageBoxQuestion: return platform::LoadIcon(ids::IDI_BOX_QUESTION);
    case SP_MessageBoxWarning: return platform::LoadIcon(ids::IDI_BOX_WARNING);
    case SP_MessageBoxInformation: return platform::LoadIcon(ids::IDI_BOX_INFORMATION);
    // The critical icon also lands here, so an error box shows the base style's picture.
    default: return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

void CColorThemeManager::SetStatusBar(const QStatusBar* statusBar) { m_pStatusBar = statusBar; }

// Without the first test a null widget would equal a null m_pStatusBar and count as the status
// bar.
bool CColorThemeManager::IsStatusBar(const QWidget* widget) const { return widget && widget == m_pStatusBar; }

void CColorThemeManager::OnFillBarBackground(QPainter* painter, const QWidget* bar, const QRect& rectFill) const {
    if (!painter || !bar) return;
    painter->fillRect(rectFill, kBarColour);
    // The pen is not restored on return: text painted next with this painter comes out black, or
    // white on the status bar.
    painter->setPen(QColor(0, 0, 0));
    if (IsStatusBar(bar)) {
        painter->fillRect(bar->rect(), kStatusBarColour);
        painter->fillRect(rectFill, kStatusBarColour);
        painter->setPen(kStatusTextColour);
    }
}

void CColorThemeManager::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    switch (element) {
    case PE_PanelStatusBar:
    case PE_PanelToolBar:
        OnFillBarBackground(painter, widget, option->rect);
        return;
    case PE_FrameStatusBarItem:
        return;  // the bar's elements stand on its background without frames
    case PE_FrameFocusRect:
        if (qobject_cast<const QAbstractButton*>(widget)) return;  // the panel's outline shows it
        break;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void CColorThemeManager::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    switch (element) {
    case CE_MenuBarEmptyArea:
    case CE_ToolBar:
        OnFillBarBackground(painter, widget, option->rect);
        return;
    case CE_PushButtonBevel:
        // qstyleoption_cast gives null for an option of another type; the case then breaks to the
        // base call at the end.
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            DrawFlatButtonPanel(*button, painter);  // flat buttons too: they still look like buttons
            return;
        }
        break;
    case CE_PushButtonLabel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            DrawFlatButtonLabel(*button, painter, widget);
            return;
        }
        break;
    case CE_ProgressBarGroove:
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kTrackColour);
        painter->drawRoundedRect(QRectF(option->rect), kCornerRadius, kCornerRadius);
        painter->restore();
        return;
    case CE_ProgressBarContents:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
            // Widened before subtracting: a range from -2,000,000,000 to 2,000,000,000 would
            // overflow an int.
            const qint64 span = qint64(bar->maximum) - bar->minimum;
            // An empty range, such as the 0 to 0 of a busy indicator, would divide by zero; a
            // reset bar stands one below its minimum. Both show the bare track.
            if (span <= 0 || bar->progress <= bar->minimum) return;
            QRectF done(bar->rect);
            // For 50 in a range of 0 to 200 and a bar 300 pixels wide, this gives 300 * 50 / 200 =
            // 75 pixels from the left.
            done.setWidth(done.width() * double(bar->progress - bar->minimum) / double(span));
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(bar->state.testFlag(State_Enabled) ? kArtworkBlue : kDisabledGrey);
            painter->drawRoundedRect(done, kCornerRadius, kCornerRadius);
            painter->restore();
            return;
        }
        break;
    case CE_MenuBarItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // The base style fills each item with the window colour and underlines it with the bar's
            // bottom shadow; here the bar is plain, so an item that is not pressed stands on it as is.
            QStyleOptionMenuItem onBar = *item;
            onBar.palette.setColor(QPalette::Window, kBarColour);
            // Both flags are needed: an item that is only highlighted counts as not pressed.
            const bool pressed = item->state.testFlag(State_Selected) && item->state.testFlag(State_Sunken);
            // QRect::bottom() is top + height - 1, so an item at top 0 and 22 pixels high has its
            // last row at 21.
            const QRect bottomRow(item->rect.left(), item->rect.bottom(), item->rect.width(), 1);
            painter->save();
            // Keeps the base style's underline off the last row; intersecting preserves the clip
            // already set for this repaint.
            if (!pressed) painter->setClipRegion(QRegion(item->rect).subtracted(bottomRow), Qt::IntersectClip);
            QProxyStyle::drawControl(element, &onBar, painter, widget);
            painter->restore();
            // Has to follow restore(), because the clip above shuts this very row out.
            if (!pressed) OnFillBarBackground(painter, widget, bottomRow);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CColorThemeManager::DrawFlatButtonPanel(const QStyleOptionButton& button, QPainter* painter) const {
    const bool enabled = button.state.testFlag(State_Enabled);
    // Focus that came by a mouse click lacks the second flag and keeps the thin outline.
    const bool keyboardFocus = button.state.testFlag(State_HasFocus) && button.state.testFlag(State_KeyboardFocusChange);
    const qreal outline = keyboardFocus ? 2 : 1;
    QColor face = button.palette.color(QPalette::Button);
    // The first match wins. Sunken has to come before isFilled, which is also true for a pressed
    // button and would give it the ordinary blue.
    if (!enabled) face = Qt::white;
    else if (button.state.testFlag(State_Sunken)) face = kPressedBlue;
    else if (isFilled(button)) face = kArtworkBlue;
    else if (button.state.testFlag(State_MouseOver)) face = kHoverTint;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(enabled ? kArtworkBlue : kDisabledGrey, outline));
    painter->setBrush(face);
    // A pen is centred on its path, so half its width must stay inside the edge: 0.5 for the thin
    // outline, 1 for the thick one.
    const qreal inset = outline / 2;
    painter->drawRoundedRect(QRectF(button.rect).adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
    if (keyboardFocus && isFilled(button)) {  // on a filled face the ring needs white inside it
        painter->setPen(QPen(Qt::white, 1));
        painter->setBrush(Qt::NoBrush);
        // The blue ring covers 0 to 2 pixels from the edge; a one-pixel line centred at 2.5 covers
        // 2 to 3 and so touches it.
        painter->drawRoundedRect(QRectF(button.rect).adjusted(2.5, 2.5, -2.5, -2.5), kCornerRadius - 1, kCornerRadius - 1);
    }
    painter->restore();
}

void CColorThemeManager::DrawFlatButtonLabel(const QStyleOptionButton& button, QPainter* painter,
                                             const QWidget* widget) const {
    // The caller's option is const, so a copy is recoloured and the base style lays out and draws
    // the label from it.
    QStyleOptionButton label = button;
    const bool enabled = button.state.testFlag(State_Enabled);
    const QColor text = !enabled ? kDisabledGrey : isFilled(button) ? QColor(Qt::white) : kArtworkBlue;
    label.palette.setColor(QPalette::ButtonText, text);
    label.palette.setColor(QPalette::WindowText, text);
    QProxyStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);
}

int CColorThemeManager::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const {
    // The boxes' buttons carry their words only, as the flat buttons elsewhere do.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void CColorThemeManager::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (IsStatusBar(widget)) {
        // Starts from the widget's current palette, so roles other than the two text colours stay
        // as they are.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kStatusTextColour);
        palette.setColor(QPalette::ButtonText, kStatusTextColour);
        widget->setPalette(palette);
    }
}

void CColorThemeManager::unpolish(QWidget* widget) {
    // An empty palette drops the widget's own colours, so it inherits again; otherwise the white
    // text would stay under the next style.
    if (IsStatusBar(widget)) widget->setPalette(QPalette());
    QProxyStyle::unpolish(widget);
}
