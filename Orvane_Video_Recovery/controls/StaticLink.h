#pragma once
#include <QColor>
#include <QLabel>
#include <QString>
#include <optional>

// A hyperlink drawn as underlined text on its parent's picture. A click hands the target (or,
// while there is none, the link's own text) to the desktop; after an open that succeeded the link
// shows the visited colour, after a failed one the desktop beeps.
class CStaticLink : public QLabel {
    Q_OBJECT
public:
    explicit CStaticLink(const QString& text, QWidget* parent = nullptr);

    // What a click opens.
    void OnClicked();

    QColor m_clrNormal{0, 0, 255};
    QColor m_clrVisited{128, 0, 128};
    bool m_bVisited = false;
    QString m_strTarget;  // empty: the first click takes the link's text
    // Underlined copy of the link's font, made at the first paint; later font changes are not followed.
    std::optional<QFont> m_fontUnderline;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
