#pragma once
#include <QLabel>

// The status bar's hyperlink element: its plain text in the bar's text colour, underlined while
// the pointer is over it; a click raises the element's command. An inactive link is a plain label.
class CStatusBarLink : public QLabel {
    Q_OBJECT
public:
    CStatusBarLink(const QString& text, int commandId, QWidget* parent = nullptr);

    void SetActive(bool active);
    bool IsActive() const { return m_bActive; }

signals:
    void clicked(int commandId);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetUnderlined(bool underlined);

    int m_commandId;
    bool m_bActive = true;
};
