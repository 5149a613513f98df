#pragma once
#include <QDialog>
#include <QPixmap>

class CStaticLink;
class CTransparentStatic;
class QPushButton;
struct InstallationSettings;

// The about box: product name and version, a legal notice, links to the web site and the sales
// and support addresses, and the FFmpeg note, all on a fixed background picture. OK, Enter and
// Esc close it.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    CTransparentStatic* m_staticNameVersion;
    CTransparentStatic* m_staticNotice;
    CTransparentStatic* m_staticWebsiteCaption;
    CTransparentStatic* m_staticSalesCaption;
    CTransparentStatic* m_staticSupportCaption;
    CTransparentStatic* m_staticFfmpegNote;
    CStaticLink* m_linkWebsite;
    CStaticLink* m_linkSales;
    CStaticLink* m_linkSupport;
    QPushButton* m_btnOK;
    QPixmap m_hBackground;  // null when the picture could not be loaded

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog(const InstallationSettings& settings);
};
