#include "controls/ColorThemeManager.h"

#include <QApplication>
#include <QPainter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>

QStatusBar* g_pStatusBar = nullptr;

const QColor CColorThemeManager::kBarColour(255, 255, 255);
const QColor CColorThemeManager::kStatusBarColour(24, 129, 173);
const QColor CColorThemeManager::kStatusTextColour(255, 255, 255);

CColorThemeManager::CColorThemeManager() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void CColorThemeManager::SetDefaultManager() {
    auto* manager = new CColorThemeManager;
    QApplication::setStyle(manager);  // the application owns it from here on
    QApplication::setPalette(manager->standardPalette());
}

void CColorThemeManager::OnFillBarBackground(QPainter* painter, const QWidget* bar, const QRect& rectFill) const {
    if (!painter || !bar) return;
    painter->fillRect(rectFill, kBarColour);
    painter->setPen(QColor(0, 0, 0));
    if (bar == g_pStatusBar) {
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
    case CE_MenuBarItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // The base style fills each item with the window colour and underlines it with the bar's
            // bottom shadow; here the bar is plain, so an item that is not pressed stands on it as is.
            QStyleOptionMenuItem onBar = *item;
            onBar.palette.setColor(QPalette::Window, kBarColour);
            const bool pressed = item->state.testFlag(State_Selected) && item->state.testFlag(State_Sunken);
            const QRect bottomRow(item->rect.left(), item->rect.bottom(), item->rect.width(), 1);
            painter->save();
            if (!pressed) painter->setClipRegion(QRegion(item->rect).subtracted(bottomRow), Qt::IntersectClip);
            QProxyStyle::drawControl(element, &onBar, painter, widget);
            painter->restore();
            if (!pressed) OnFillBarBackground(painter, widget, bottomRow);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CColorThemeManager::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (widget && widget == g_pStatusBar) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kStatusTextColour);
        palette.setColor(QPalette::ButtonText, kStatusTextColour);
        widget->setPalette(palette);
    }
}

void CColorThemeManager::unpolish(QWidget* widget) {
    if (widget && widget == g_pStatusBar) widget->setPalette(QPalette());
    QProxyStyle::unpolish(widget);
}
