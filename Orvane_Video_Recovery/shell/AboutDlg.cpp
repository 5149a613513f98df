#include "shell/AboutDlg.h"
#include "controls/StaticLink.h"
#include "controls/TransparentStatic.h"
#include "platform/Bitmaps.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Fonts.h"
#include "resources/ResourceIds.h"
#include "workflow/InstallationSettings.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QtMath>
#include <algorithm>
#include <QPainter>
#include <QPushButton>

namespace {
// Pixels beyond the measured text: glyphs drawn at twice the size run a little wider.
constexpr int kTextSlack = 1;

// Places `control` by its rectangle in dialog units and gives it its id.
template <typename Control>
Control* place(Control* control, int id, const platform::DialogUnits& units, int x, int y, int width, int height) {
    control->setGeometry(units.Rect(x, y, width, height));
    platform::SetControlId(control, id);
    return control;
}

// A one-line static at least as wide as its text, as far as the dialog reaches: the fonts here run
// wider than the desktop's, and the template's width would cut off the last letters.
void widenToText(QLabel* label, int dialogWidth) {
    const QString text = label->text();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t'))) return;
    const int needed = qCeil(QFontMetricsF(label->font()).horizontalAdvance(text)) + kTextSlack;
    label->resize(std::clamp(needed, label->width(), std::max(label->width(), dialogWidth - label->x())), label->height());
}
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_hBackground(platform::LoadBitmap(ids::IDB_ABOUT_BACKGROUND, devicePixelRatioF())) {
    setWindowTitle(QStringLiteral("About Orvane Video Repair"));
    setModal(true);
    // The templates' own face: the picture and the controls' heights are drawn for its metrics,
    // and the pages' taller face would cut the links' underlines.
    setFont(platform::DialogTemplateFont());
    const platform::DialogUnits units(font());
    setFixedSize(units.Size(261, 233));

    m_staticNameVersion = place(new CTransparentStatic(QStringLiteral("Orvane Video Repair \nVersion 19.0"), this),
                                ids::IDC_STATIC_NAME_VERSION, units, 70, 65, 114, 18);
    m_staticNameVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_staticNotice = place(new CTransparentStatic(QStringLiteral("Copyright \u00A9 2026 Orvane. All rights reserved."), this),
                           ids::IDC_STATIC_NOTICE, units, 27, 90, 212, 8);
    m_staticWebsiteCaption = place(new CTransparentStatic(QStringLiteral("Company Website  : "), this),
                                   ids::IDC_STATIC_WEBSITE_CAPTION, units, 31, 121, 70, 8);
    m_staticSalesCaption = place(new CTransparentStatic(QStringLiteral("Sales\t\t    :"), this),
                                 ids::IDC_STATIC_SALES_CAPTION, units, 31, 135, 66, 8);
    m_staticSupportCaption = place(new CTransparentStatic(QStringLiteral("Support\t\t    :"), this),
                                   ids::IDC_STATIC_SUPPORT_CAPTION, units, 31, 149, 65, 8);

    const InstallationSettings settings = LoadInstallationSettings();
    m_linkWebsite = place(new CStaticLink(QStringLiteral("Software Homepage"), this), ids::IDC_LINK_WEBSITE, units, 111, 122, 66, 8);
    m_linkSales = place(new CStaticLink(settings.salesEmail, this), ids::IDC_LINK_SALES, units, 111, 135, 103, 8);
    m_linkSupport = place(new CStaticLink(settings.supportEmail, this), ids::IDC_LINK_SUPPORT, units, 111, 148, 110, 8);

    m_btnOK = place(new QPushButton(QStringLiteral("OK"), this), ids::IDC_BTN_ABOUT_OK, units, 96, 175, 50, 14);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);

    m_staticFfmpegNote = place(new CTransparentStatic(QStringLiteral("This software is using FFmpeg free Dlls. "), this),
                               ids::IDC_STATIC_FFMPEG_NOTE, units, 60, 203, 135, 8);

    for (QLabel* label : findChildren<QLabel*>()) widenToText(label, width());
    OnInitDialog(settings);
}

void CAboutDlg::OnInitDialog(const InstallationSettings& settings) {
    QPalette face = m_btnOK->palette();
    face.setColor(QPalette::Button, QColor(255, 255, 255));
    m_btnOK->setPalette(face);
    m_btnOK->setFocus();

    m_linkWebsite->m_strTarget = settings.WebSiteAddress();
    m_linkSales->m_strTarget = QStringLiteral("mailto:") + settings.salesEmail;
    m_linkSupport->m_strTarget = QStringLiteral("mailto:") + settings.supportEmail;
}

void CAboutDlg::paintEvent(QPaintEvent*) {
    // The picture is drawn for the dialog's size; should the dialog font make the dialog another
    // size, the picture is stretched to it rather than leave a strip uncovered.
    if (m_hBackground.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(rect(), m_hBackground);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc rejects
}
