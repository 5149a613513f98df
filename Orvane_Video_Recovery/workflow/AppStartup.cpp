// Start-up of the windowed program: identity, the single-instance check (a later launch hands its
// file to the running instance), the profile settings, the document, the frame, the two wizard
// pages and the file on the command line.
#include "platform/Bitmaps.h"
#include "platform/ControlIds.h"
#include "platform/Fonts.h"
#include "platform/InstanceHandOver.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/View.h"
#include "platform/WorkingFiles.h"
#include "resources/ResourceIds.h"
#include "workflow/ContextMenuManager.h"
#include "workflow/InstanceGuard.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/Orvane_Video_RecoveryDoc.h"
#include "workflow/PathRules.h"
#include "workflow/RecentFileList.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"
#include "workflow/WizardWindows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <optional>

namespace {
const QString kApplicationName = QStringLiteral("Orvane Video Repair");
// The identity the desktop groups the program's windows by; also the desktop entry's name.
const QString kApplicationId = QStringLiteral("Orvane_Video_Recovery.AppID.NoVersion");
const QString kAnotherInstanceText = QStringLiteral("Another instance of the application is already running.");
const QString kNoInstanceCheckText = QStringLiteral(
    "The application could not check whether another instance is already running (%1).\n"
    "It will not start, so that two instances never work in the program's folder at once.");
const QString kEditMenuName = QStringLiteral("Edit");  // string 306
constexpr int kRecentFileCount = 4;

struct InstanceCheck {
    const platform::SingleInstanceGuard* guard = nullptr;
    QString handOverAddress;
};
InstanceCheck g_instanceCheck;

// The file named on the command line ("Open With"), if any, made absolute, since a running
// instance it is handed to has a working folder of its own: the first argument that is not an
// option ("-name"; Qt has taken its own already).
std::optional<QString> fileOnCommandLine() {
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(QLatin1Char('-'))) return QFileInfo(arguments[i]).absoluteFilePath();
    return std::nullopt;
}
}  // namespace

void SetInstanceGuard(const platform::SingleInstanceGuard* guard, const QString& handOverAddress) {
    g_instanceCheck = {guard, handOverAddress};
}

void COrvane_Video_RecoveryApp::ListenForLaterLaunches() {
    if (g_instanceCheck.handOverAddress.isEmpty()) {
        qWarning("No private runtime folder: a later launch cannot hand its file to this one.");
        return;
    }
    auto* server = new platform::HandOverServer([this](const platform::HandOverRequest& request) { OnHandedOver(request.file); }, this);
    if (QString why; !server->Listen(g_instanceCheck.handOverAddress, why))
        qWarning("A later launch cannot hand its file to this one: %s", qUtf8Printable(why));
}

bool COrvane_Video_RecoveryApp::InitInstance() {
    QCoreApplication::setApplicationName(kApplicationName);   // caption of every message box; the profile name
    QCoreApplication::setOrganizationName(kApplicationName);  // the settings key
    QGuiApplication::setDesktopFileName(kApplicationId);
    // Every window carries the program icon, message boxes too, even before the frame exists.
    QGuiApplication::setWindowIcon(platform::LoadIcon(ids::IDI_APP_ICON));
    // One face everywhere, the first box included.
    platform::UsePageFaceEverywhere();

    const platform::SingleInstanceGuard* guard = g_instanceCheck.guard;
    const std::optional<QString> file = fileOnCommandLine();
    if (guard && guard->AnotherInstanceRunning()) {
        // This user's instance takes the file, or only comes to the front; another user's cannot be
        // reached from here, and the box says why nothing happens.
        const QString& address = g_instanceCheck.handOverAddress;
        if (!address.isEmpty() && platform::HandOverToRunningInstance(address, {file.value_or(QString())})) return false;
        platform::ShowNotice(kAnotherInstanceText);
        return false;
    }
    if (guard && !guard->Failure().isEmpty()) {
        platform::ShowMessageBox(kNoInstanceCheckText.arg(guard->Failure()), platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    if (guard) {
        // Only the one instance may take what an earlier run left: another one may be using it.
        RemoveLeftoverWorkingCopies();
        // As early as may be, so that a launch right after this one finds it. Requests wait in the
        // socket until the event loop runs, and the wizard is whole by then.
        ListenForLaterLaunches();
    }
    // At the end, also at the session's end, nothing of ours stays behind; a job still waiting in
    // the system is not waited for.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &platform::RemoveAllWorkingFiles);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &platform::RemoveAllWorkingFiles);
    m_bStop = false;

    auto* recentFiles = new CRecentFileList(kRecentFileCount, this);
    recentFiles->ReadList();
    connect(qApp, &QCoreApplication::aboutToQuit, recentFiles, &CRecentFileList::WriteList);
    // The state-loading hook: the pages' popup menu goes to the context-menu manager.
    m_pContextMenus = new CContextMenuManager(this);
    m_pContextMenus->AddMenu(kEditMenuName, ids::IDR_POPUP_EDIT);

    m_pDocument = std::make_unique<COrvane_Video_RecoveryDoc>();
    m_pMainFrame = m_windows.MakeFrame(*this);
    m_pMainWnd = m_pMainFrame.get();

    CView* repairPage = m_windows.MakeRepairPage(m_pMainWnd->ClientArea(), *this);
    m_pRepairView = dynamic_cast<RepairPage*>(repairPage);
    platform::SetControlId(repairPage, ids::AFX_IDW_PANE_FIRST);
    m_pMainWnd->SetActiveView(repairPage);
    m_bRepairPageActive = 1;
    m_pMainWnd->show();

    m_pPages[0] = repairPage;
    CView* savePage = m_windows.MakeSavePage(m_pMainWnd->ClientArea(), *this);
    m_pSaveView = dynamic_cast<SavePage*>(savePage);
    m_pPages[1] = savePage;
    platform::SetControlId(savePage, ids::AFX_IDW_PANE_SECOND);
    savePage->setGeometry(0, 0, 0, 0);
    savePage->show();
    m_pMainWnd->RecalcLayout();

    m_pMainWnd->CenterWindow();
    // A file named on the command line is taken as Open takes one (a missing one gets Open's box
    // over the frame, and the wizard starts without a source); it enters the recent-file list.
    if (file && SelectSource(*file)) {
        recentFiles->Add(*file);
        ShowSelectedSource();
    }
    return true;
}
