#include "pages/Orvane_Video_RecoveryView.h"
#include "controls/ToolButton.h"
#include "pages/PageParts.h"
#include "platform/Fonts.h"
#include "resources/ResourceIds.h"
#include "workflow/ContextMenuManager.h"
#include "workflow/VideoFilter.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/WizardFrame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <optional>

namespace {
const QColor kPathTextColour(24, 71, 102);
const QColor kDropFrameColour(0, 117, 255);

// The one local video file being dragged, if that is what the drag carries. While a modal window
// is open (a job's progress dialog, a box) the page takes nothing, as it takes no clicks then.
std::optional<QString> draggedVideo(const QMimeData* data) {
    if (QApplication::activeModalWidget() || !data) return std::nullopt;
    // urls() returns a new list each time: keep it, or the URL would outlive its list.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) return std::nullopt;
    const QUrl& url = urls.constFirst();
    if (!url.isLocalFile()) return std::nullopt;
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    if (!IsDroppableVideo(path)) return std::nullopt;
    return path;
}
}  // namespace

COrvane_Video_RecoveryView::COrvane_Video_RecoveryView(COrvane_Video_RecoveryApp& app, QWidget* parent)
    : CView(parent),
      m_staticPath(new CPathStatic(this)),
      m_btnAddFile(MakePageButton(this, ids::IDC_BTN_ADD_FILE, QString(), ids::IDB_ADD_FILE, ids::IDB_ADD_FILE_HOVER,
                                  QStringLiteral("Please add corrupted video file to repair."))),
      m_btnRepair(MakePageButton(this, ids::IDC_BTN_REPAIR, QString(), ids::IDB_REPAIR_BUTTON,
                                 ids::IDB_REPAIR_BUTTON_HOVER, QStringLiteral("Start the Repair process."))),
      m_app(app) {
    SetUpPageStatic(m_staticPath, ids::IDC_STATIC_PATH, QStringLiteral("Please add corrput video file to repair."),
                    platform::FontByCellHeight(QStringLiteral("Open Sans"), 14));
    QPalette palette = m_staticPath->palette();
    palette.setColor(QPalette::WindowText, kPathTextColour);
    m_staticPath->setPalette(palette);
    m_btnAddFile->move(100, 100);
    // Around the disc (radius 50 at 75, 71) and the Repair outline, with a little white between.
    m_btnAddFile->SetFocusRing(QRectF(20, 16, 110, 110), 55);
    m_btnRepair->SetFocusRing(QRectF(1, 1, 128, 35), 17.5);
    setAcceptDrops(true);

    connect(m_btnAddFile, &CToolButton::clicked, this, [this] { m_app.OnOpenVideo(); });
    connect(m_btnRepair, &CToolButton::clicked, this, [this] { m_app.OnRepair(); });
}

void COrvane_Video_RecoveryView::ShowSource(const QString& path) {
    m_btnAddFile->LoadImages(ids::IDB_ADD_FILE_DONE, ids::IDB_ADD_FILE_DONE);
    m_staticPath->setText(QString());
    m_staticPath->SetPath(path);
}

void COrvane_Video_RecoveryView::paintEvent(QPaintEvent*) {
    PaintPageBackground(this, ids::IDB_REPAIR_BACKGROUND);
    if (!m_bDropTarget) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white line inside the blue, so the frame also shows where it crosses the blue artwork.
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(6.75, 6.75, -6.75, -6.75), 6, 6);
    painter.setPen(QPen(kDropFrameColour, 3));
    painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 8, 8);
}

void COrvane_Video_RecoveryView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    m_btnAddFile->setGeometry(cx / 11 + 40, cy / 6 + 20, 150, 150);
    m_staticPath->setGeometry(cx / 11 + 24, cy / 6 + 190, cx / 11 + 330, cy / 6 - 50);
    m_btnRepair->setGeometry(125, 295, 130, 37);
}

// The application's Edit menu, with this page's chain; nothing handles its commands, so its items
// show disabled.
void COrvane_Video_RecoveryView::contextMenuEvent(QContextMenuEvent* event) {
    if (CContextMenuManager* menus = m_app.ContextMenus())
        menus->ShowPopupMenu(ids::IDR_POPUP_EDIT, event->globalPos(), [this] { return m_app.MainWindow()->CommandChain(); });
}

void COrvane_Video_RecoveryView::dragEnterEvent(QDragEnterEvent* event) {
    if (!draggedVideo(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ShowDropTarget(true);
}

void COrvane_Video_RecoveryView::dragMoveEvent(QDragMoveEvent* event) {
    if (draggedVideo(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void COrvane_Video_RecoveryView::dragLeaveEvent(QDragLeaveEvent*) { ShowDropTarget(false); }

void COrvane_Video_RecoveryView::dropEvent(QDropEvent* event) {
    ShowDropTarget(false);
    const std::optional<QString> video = draggedVideo(event->mimeData());
    if (!video) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended: the source program is not kept waiting on a message box.
    QMetaObject::invokeMethod(this, [this, path = *video] { m_app.OnDropVideo(path); }, Qt::QueuedConnection);
}

void COrvane_Video_RecoveryView::ShowDropTarget(bool shown) {
    m_bDropTarget = shown;
    update();
}
