#include "pages/SaveOptionView.h"
#include "controls/CustomEdit.h"
#include "controls/ToolButton.h"
#include "pages/PageParts.h"
#include "platform/ControlIds.h"
#include "platform/Fonts.h"
#include "platform/TextFitting.h"
#include "resources/ResourceIds.h"

#include <QLabel>
#include <QResizeEvent>

namespace {
QFont pageFont() { return platform::FontByCellHeight(QStringLiteral("Open Sans"), 16); }
}  // namespace

CSaveOptionView::CSaveOptionView(COrvane_Video_RecoveryApp& app, QWidget* parent) : CView(parent), m_app(app) {
    // The page paints all of itself; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_staticDestCaption = MakePageStatic(this, ids::IDC_STATIC_DEST_CAPTION,
                                         QStringLiteral("Destination directory path to save repaired Video file:"), pageFont());
    m_staticDestCaption->setGeometry(100, 200, 0, 0);
    m_staticDone = MakePageStatic(this, ids::IDC_STATIC_DONE, QStringLiteral("Selected video file repair is completed."),
                                  pageFont());
    // Shown as plain text, whatever it holds.
    m_staticSummary = MakePageStatic(this, ids::IDC_STATIC_SUMMARY, QString(), pageFont());
    m_staticSummary->setTextFormat(Qt::PlainText);

    m_editDest = new CCustomEdit(this);
    platform::SetControlId(m_editDest, ids::IDC_EDIT_DEST);
    m_editDest->setReadOnly(true);
    m_editDest->setFont(pageFont());
    UsePageStaticBackground(m_editDest);
    m_editDest->setText(m_strDestPath);
    // The box shows the end of a long path; its tooltip shows all of it.
    connect(m_editDest, &QLineEdit::textChanged, m_editDest,
            [this](const QString& text) { m_editDest->setToolTip(platform::PlainToolTip(text)); });

    const QString blank = QStringLiteral(" ");
    m_btnBrowse = MakePageButton(this, ids::IDC_BTN_BROWSE, blank, ids::IDB_BROWSE, ids::IDB_BROWSE_HOVER,
                                 QStringLiteral("Please select destination path to save the repaired video file."));
    m_btnSave = MakePageButton(this, ids::IDC_BTN_SAVE, blank, ids::IDB_SAVE, ids::IDB_SAVE_HOVER,
                               QStringLiteral("Save the repaired video file."));
    m_btnBack = MakePageButton(this, ids::IDC_BTN_BACK, blank, ids::IDB_BACK, ids::IDB_BACK_HOVER,
                               QStringLiteral("Back to previous wizard."));
    m_btnPreview = MakePageButton(this, ids::IDC_BTN_PREVIEW, blank, ids::IDB_PREVIEW, ids::IDB_PREVIEW_HOVER,
                                  QStringLiteral("Preview the repaired video file."));

    // Around the outlined shape of the large buttons; Browse's ring follows its edge.
    for (CToolButton* large : {m_btnBack, m_btnPreview, m_btnSave}) large->SetFocusRing(QRectF(5.5, 3.5, 122, 49), 24.5);
    // Tab goes the way the controls read on the page: the box, Browse, then the row from the left.
    setTabOrder(m_editDest, m_btnBrowse);
    setTabOrder(m_btnBrowse, m_btnBack);
    setTabOrder(m_btnBack, m_btnPreview);
    setTabOrder(m_btnPreview, m_btnSave);

    connect(m_btnBrowse, &CToolButton::clicked, this, &CSaveOptionView::OnBrowse);
    connect(m_btnSave, &CToolButton::clicked, this, &CSaveOptionView::OnSave);
    connect(m_btnBack, &CToolButton::clicked, this, &CSaveOptionView::OnBack);
    connect(m_btnPreview, &CToolButton::clicked, this, &CSaveOptionView::OnPreview);
}

void CSaveOptionView::paintEvent(QPaintEvent*) {
    PaintPageBackground(this, ids::IDB_SAVE_BACKGROUND);
    // Every repaint of the page leaves the keyboard focus in the destination box.
    m_editDest->setFocus();
}

void CSaveOptionView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();

    const int left = cx / 2 - cx / 5 - 100;
    const int right = cx - cx / 5 - 60;
    const int top = cy / 2 - 70;
    const int width = right - left;
    m_editDest->setGeometry(left, top, width, 22);
    m_staticDestCaption->setGeometry(left, top - 25, width, 22);
    m_staticDone->setGeometry(left, top - 45, width, 22);
    m_btnBrowse->setGeometry(right, top, 70, 22);
    // In the free band between the box and the large buttons, as wide as the box and Browse.
    m_staticSummary->setGeometry(left, top + 30, width + 70, 22);

    const int x0 = cx / 2 - 260;
    const int y0 = cy / 2 - 10;
    m_btnBack->setGeometry(x0, y0, 133, 60);
    m_btnPreview->setGeometry(x0 + 193, y0, 133, 60);
    m_btnSave->setGeometry(x0 + 386, y0, 133, 60);
}

void CSaveOptionView::ShowRepairSummary(const QString& summary) { m_staticSummary->setText(summary); }
