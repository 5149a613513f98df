#include "pages/Orvane_Video_RecoveryView.h"
#include "platform/ControlIds.h"
#include "resources/ResourceIds.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

COrvane_Video_RecoveryView::COrvane_Video_RecoveryView(QWidget* parent)
    : CView(parent),
      m_staticPath(new QLabel(QStringLiteral("Please add corrput video file to repair."), this)),
      m_btnAddFile(new QPushButton(QStringLiteral("+"), this)),
      m_btnRepair(new QPushButton(QStringLiteral("Repair"), this)) {
    platform::SetControlId(m_staticPath, ids::IDC_STATIC_PATH);
    platform::SetControlId(m_btnAddFile, ids::IDC_BTN_ADD_FILE);
    platform::SetControlId(m_btnRepair, ids::IDC_BTN_REPAIR);
    m_staticPath->setWordWrap(true);
    m_btnAddFile->setGeometry(100, 100, 100, 100);
    connect(m_btnAddFile, &QPushButton::clicked, this, [] { GetApp()->OnOpenVideo(); });
    connect(m_btnRepair, &QPushButton::clicked, this, [] { GetApp()->OnRepair(); });
    GetApp()->m_pRepairView = this;
}

void COrvane_Video_RecoveryView::ShowSource(const QString& path) {
    m_staticPath->setText(QString());
    m_staticPath->setText(path);
}

void COrvane_Video_RecoveryView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    m_btnAddFile->setGeometry(cx / 11 + 40, cy / 6 + 20, 150, 150);
    m_staticPath->setGeometry(cx / 11 + 24, cy / 6 + 190, cx / 11 + 330, cy / 6 - 50);
    m_btnRepair->setGeometry(125, 295, 130, 37);
}
