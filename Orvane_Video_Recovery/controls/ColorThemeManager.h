#pragma once
#include <QPointer>
#include <QProxyStyle>

class QStatusBar;
class QStyleOptionButton;

// The program's look: the light default style (Fusion with its own light palette, whatever the
// desktop's colours) on white windows, except that every bar's background is white and the main
// frame's status bar is the status-bar blue with white text. Push buttons and progress bars are
// flat, in the artwork's blue, like the wizard's pages: a button is outlined, the default button
// (the one Enter presses) filled; the keyboard's focus thickens the outline. Message boxes wear
// the program's own icons.
class CColorThemeManager : public QProxyStyle {
    Q_OBJECT
public:
    CColorThemeManager();

    // Makes a new manager the application's style, with its light palette; the application owns it.
    static CColorThemeManager* SetDefaultManager();

    // The main frame's status bar, which the theme recognises by identity; the frame names it
    // when it makes its bars.
    void SetStatusBar(const QStatusBar* statusBar);

    // Fills a bar's background; the status bar gets the blue over its whole area, also when only
    // part of it is being repainted.
    void OnFillBarBackground(QPainter* painter, const QWidget* bar, const QRect& rectFill) const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // The message boxes' icons are the program's own vector artwork, sharp at every scale.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    static const QColor kBarColour;
    static const QColor kStatusBarColour;
    static const QColor kStatusTextColour;
    static const QColor kArtworkBlue;

private:
    bool IsStatusBar(const QWidget* widget) const;
    void DrawFlatButtonPanel(const QStyleOptionButton& button, QPainter* painter) const;
    void DrawFlatButtonLabel(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const;

    // Cleared when the bar goes, so that a later widget at the same address never matches.
    QPointer<const QStatusBar> m_pStatusBar;
};
