#include "pages/SaveOptionView.h"
#include "platform/ControlIds.h"
#include "resources/ResourceIds.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

CSaveOptionView::CSaveOptionView(QWidget* parent)
    : CView(parent), m_editDest(new QLineEdit(this)), m_btnBack(new QPushButton(QStringLiteral("Back"), this)) {
    platform::SetControlId(m_editDest, ids::IDC_EDIT_DEST);
    platform::SetControlId(m_btnBack, ids::IDC_BTN_BACK);
    m_editDest->setReadOnly(true);
    m_editDest->setText(m_strDestPath);
    connect(m_btnBack, &QPushButton::clicked, this, &CSaveOptionView::OnBack);
    GetApp()->m_pSaveView = this;
}

void CSaveOptionView::OnBack() {
    COrvane_Video_RecoveryApp* app = GetApp();
    app->m_bRepairPageActive = 1;
    app->SwitchPage(0);
    m_editDest->setText(QString());
}

void CSaveOptionView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    const int left = cx / 2 - cx / 5 - 100;
    const int right = cx - cx / 5 - 60;
    const int top = cy / 2 - 70;
    m_editDest->setGeometry(left, top, right - left, 22);
    m_btnBack->setGeometry(cx / 2 - 260, cy / 2 - 10, 133, 60);
}
