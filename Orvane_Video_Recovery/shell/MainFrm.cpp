/*
 * Builds the wizard's fixed-size window and keeps the state its handlers share: the active page,
 * the saved folder and the application it serves. Menus, shortcuts and the homepage link route a
 * command number through CommandChain(), which is put together at the moment of use. The first
 * pane follows the client area's size through RecalcLayout(), while Tab handling keeps focus off
 * pages other than the one given to SetActiveView(). The outer size is set in the constructor and
 * corrected on show and move, when the window's decoration can be measured.
 */
#include "shell/MainFrm.h"
#include "controls/ColorThemeManager.h"
#include "platform/AddressOpener.h"
#include "platform/Bitmaps.h"
#include "platform/CommandMenus.h"
#include "platform/ControlIds.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/TextFitting.h"
#include "platform/View.h"
#include "resources/ResourceIds.h"
#include "shell/StatusBarLink.h"
#include "workflow/FrameResources.h"
#include "workflow/InstallationSettings.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/Orvane_Video_RecoveryDoc.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>

namespace {
const QString kCloseQuestion = QStringLiteral(" Are you sure,close the application?");

// The client area tells the frame when its size changes, so the visible page follows.
class FrameClientArea : public QWidget {
public:
    FrameClientArea(QWidget* parent, CMainFrame* frame) : QWidget(parent), m_frame(frame) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_frame->RecalcLayout();
    }

private:
    CMainFrame* m_frame;
};

// A separator between status bar elements: a thin line in the bar's text colour, softened.
class StatusBarSeparator : public QWidget {
public:
    explicit StatusBarSeparator(QWidget* parent) : QWidget(parent) { setFixedWidth(7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlpha(110);
        // With a width of 7 the line sits at x = 3, three pixels free on either side; in a bar 20
        // high it runs 14 pixels, starting at y = 3.
        painter.fillRect(QRect(width() / 2, 3, 1, height() - 6), line);
    }
};
}  // namespace

// CustomizeWindowHint leaves only the buttons named here, so there is no maximize button to work
// against the fixed size.
CMainFrame::CMainFrame(COrvane_Video_RecoveryApp& app)
    : WizardFrame(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_wndMenuBar(new QMenuBar(this)),
      m_wndStatusBar(new QStatusBar(this)),
      m_clientArea(new FrameClientArea(this, this)),
      m_app(app) {
    setWindowTitle(QStringLiteral("Orvane Video Repair"));
    setWindowIcon(platform::LoadIcon(ids::IDI_APP_ICON));
    CColorThemeManager* theme = CColorThemeManager::SetDefaultManager();

    platform::SetControlId(m_wndMenuBar, ids::AFX_IDW_MENUBAR);
    setMenuBar(m_wndMenuBar);
    // The chain is fetched through a lambda because no page is active yet; a chain built here
    // would hold a null page for good.
    for (QMenu* popup : LoadMenuBar(m_wndMenuBar, ids::IDR_MAINFRAME))
        platform::ConnectCommandMenu(popup, [this] { return CommandChain(); });
    LoadAccelerators();

    theme->SetStatusBar(m_wndStatusBar);
    platform::SetControlId(m_wndStatusBar, ids::AFX_IDW_STATUS_BAR);
    m_wndStatusBar->setSizeGripEnabled(false);
    m_wndStatusBar->setContentsMargins(4, 0, 0, 0);
    setStatusBar(m_wndStatusBar);
    BuildStatusBar();

    setCentralWidget(m_clientArea);

    OnUpdateCommand(ids::ID_FILE_OPEN, [this] { return m_app.RepairPageActive(); });
    OnUpdateCommand(ids::ID_FILE_REPAIR, [this] { return m_app.RepairPageActive(); });
    OnUpdateCommand(ids::ID_FILE_SAVE_RECOVERED, [this] { return !m_app.RepairPageActive(); });
    OnCommand(ids::ID_STATUS_HOMEPAGE_LINK, [this] { OnHomepageLink(); });
    OnCommand(ids::ID_APP_EXIT, [this] { close(); });  // the framework's exit: a close like any other

    // The decoration's size is not known yet, so the full outer size stands in until
    // KeepOuterSize() subtracts it.
    resize(kOuterSize);
    setFixedSize(kOuterSize);
    CenterWindow();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::LoadAccelerators() {
    // The leading :: is needed: inside the class the plain name finds this member function, not
    // the free function that reads the table.
    for (const Accelerator& accelerator : ::LoadAccelerators(ids::IDR_MAINFRAME)) {
        auto* shortcut = new QShortcut(accelerator.keys, this);
        // Copied out because the handler runs long after the loop's accelerator is gone.
        const int command = accelerator.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { platform::RouteCommand(command, CommandChain()); });
    }
}

void CMainFrame::BuildStatusBar() {
    const auto addLabel = [this](const QString& text) {
        auto* label = new QLabel(text, m_wndStatusBar);
        label->setTextFormat(Qt::PlainText);
        m_wndStatusBar->addWidget(label);
    };
    const auto addSeparator = [this] { m_wndStatusBar->addWidget(new StatusBarSeparator(m_wndStatusBar)); };

    addLabel(QStringLiteral("Visit:"));
    addSeparator();
    auto* link = new CStatusBarLink(QStringLiteral("Software Homepage"), ids::ID_STATUS_HOMEPAGE_LINK, m_wndStatusBar);
    connect(link, &CStatusBarLink::clicked, this, [this](int command) { platform::RouteCommand(command, CommandChain()); });
    m_wndStatusBar->addWidget(link);
    addSeparator();
    // Command id 0 is a filler: this link's click opens m_savedFolder directly and its handler
    // ignores the number.
    m_savedField = new CStatusBarLink(QString(), 0, m_wndStatusBar);
    ClearSavedFolder();  // until a save has a folder to open
    connect(m_savedField, &CStatusBarLink::clicked, this,
            [this] { platform::OpenAddress(QUrl::fromLocalFile(m_savedFolder).toString()); });
    m_wndStatusBar->addWidget(m_savedField);
    addLabel(QString(27, QLatin1Char(' ')));
    addSeparator();
    addLabel(QStringLiteral(" "));
    // Remembered as the bar's rightmost element; ShowSavedFolder() measures the free room from its
    // right edge.
    auto* last = new StatusBarSeparator(m_wndStatusBar);
    m_wndStatusBar->addWidget(last);
    m_lastStatusElement = last;

    m_wndStatusBar->setFont(platform::FontByCellHeight(QStringLiteral("Open Sans"), 15));
}

void CMainFrame::ShowSavedFolder(const QString& folder) {
    const QString prefix = QStringLiteral("Saved to ");
    // The field may take the bar's free room at its end besides its own width.
    const int freeRoom = m_wndStatusBar->contentsRect().right() - m_lastStatusElement->geometry().right();
    // Measured before the text changes, since the field's present width counts. With a field of
    // 150, 300 free and a prefix of 55, the path gets 150 + 300 - 8 - 55 = 387 pixels. A negative
    // free room counts as 0.
    const int room = m_savedField->width() + std::max(0, freeRoom) - 8 -
                     m_savedField->fontMetrics().horizontalAdvance(prefix);
    // The full path is kept apart from the label, which may show a shortened one; the click and
    // the tooltip need the whole.
    m_savedFolder = folder;
    m_savedField->setText(prefix + platform::CompactPath(folder, m_savedField->fontMetrics(), room));
    m_savedField->setToolTip(platform::PlainToolTip(folder));
    m_savedField->SetActive(true);
}

void CMainFrame::ClearSavedFolder() {
    m_savedFolder.clear();
    // The spaces keep the field's place in the bar, and their width is part of the room the next
    // saved path is fitted into.
    m_savedField->setText(QString(36, QLatin1Char(' ')));
    m_savedField->setToolTip(QString());
    m_savedField->SetActive(false);
}

void CMainFrame::SetActiveView(CView* view) { m_pActiveView = view; }

// The page is chosen by its control id, not by m_pActiveView, so setting the active view alone
// resizes nothing. Without a child of that id the call does nothing.
void CMainFrame::RecalcLayout() {
    if (QWidget* page = platform::FindChildById(m_clientArea, ids::AFX_IDW_PANE_FIRST))
        page->setGeometry(m_clientArea->rect());
}

platform::CommandChain CMainFrame::CommandChain() const {
    return {m_pActiveView, m_app.Document(), this, &m_app};
}

void CMainFrame::CenterWindow() {
    const QScreen* where = screen();
    if (!where) return;
    // Uses the constant, not the measured frame, so the result holds even before the decoration is
    // known. A free area of 1600 by 900 at the origin gives 380, 190.
    QRect outer(QPoint(), kOuterSize);
    outer.moveCenter(where->availableGeometry().center());
    move(outer.topLeft());  // a top-level window's position is that of its frame
}

void CMainFrame::OnHomepageLink() {
    // Nothing is reported when no browser opens.
    platform::OpenAddress(LoadInstallationSettings().HomePageAddress());
}

bool CMainFrame::focusNextPrevChild(bool next) {
    QWidget* start = focusWidget();
    if (!start) return QMainWindow::focusNextPrevChild(next);
    // Climbs from the widget to the page directly under the client area and compares that page
    // with the active one. A widget outside the client area, such as one in a bar, runs out of
    // parents and counts as allowed.
    const auto onOtherPage = [this](const QWidget* widget) {
        for (const QWidget* w = widget; w && w != m_clientArea; w = w->parentWidget())
            if (w->parentWidget() == m_clientArea) return w != m_pActiveView;
        return false;
    };
    // The focus chain is a ring, so coming back to the start means every candidate has been tried.
    for (QWidget* candidate = next ? start->nextInFocusChain() : start->previousInFocusChain(); candidate != start;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        // The mask test takes StrongFocus as well as TabFocus but not ClickFocus alone. Visibility
        // cannot rule out the other page, which is shown at zero size, hence the separate test. A
        // widget with a focus proxy is passed over, as focus would land on the proxy instead.
        if ((candidate->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !candidate->isEnabled() ||
            !candidate->isVisibleTo(this) || onOtherPage(candidate) || candidate->focusProxy())
            continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (platform::AskYesNo(kCloseQuestion))
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    KeepOuterSize();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    KeepOuterSize();  // the window manager's frame is known once it has placed the window
}

void CMainFrame::KeepOuterSize() {
    // The difference between the outer and inner size is the decoration alone, so repeated calls
    // agree. A decoration of 16 by 39 leaves 824 by 481 inside; without one the inner size is the
    // full 840 by 520.
    const QSize decoration = frameGeometry().size() - geometry().size();
    setFixedSize(kOuterSize - decoration);
}
