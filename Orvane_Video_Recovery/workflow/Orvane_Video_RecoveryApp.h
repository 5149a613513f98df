#pragma once
#include "platform/CommandTarget.h"
#include "workflow/DlgProgress.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <memory>

class CContextMenuManager;
class JobControl;
class COrvane_Video_RecoveryDoc;
class CView;
class RepairPage;
class SavePage;
class WizardFrame;
class WizardWindows;

// The one application object: it holds the wizard's whole workflow state and handles the
// application-level commands. The concrete frame and pages come from `windows`, which the shell
// provides; they are given this object when they are made. The state is read through the
// functions below and changed only by the commands and jobs.
class COrvane_Video_RecoveryApp : public QObject, public platform::CommandTarget {
    Q_OBJECT
public:
    explicit COrvane_Video_RecoveryApp(WizardWindows& windows);
    ~COrvane_Video_RecoveryApp() override;

    // Start-up: document, frame and both pages. False ends the program at once.
    bool InitInstance();

    // Commands.
    void OnOpenVideo();
    // A file dropped on the repair page: checked and shown as a file chosen with Open.
    void OnDropVideo(const QString& path);
    // A file a later launch of the program handed over (empty: none): the wizard comes to the
    // front and takes the file as if it had been dropped, or says why it cannot take it now.
    void OnHandedOver(const QString& path);
    void OnRepair();
    void OnHelpCommand();
    void OnAppAbout();

    // The repair job, run on the progress dialog's worker thread; true when there is a result to save.
    bool RunRepairJob(JobControl& job);

    // Runs `job` behind the modal progress dialog in repair or save mode and returns how it
    // ended. A confirmed Stop of a repair leaves the wizard on the repair page.
    enum class JobMode { Repair, Save };
    JobResult RunJob(JobMode mode, ProgressJob job);

    // The video Save writes and Preview plays: the mended file when there is one, else the source.
    QString VideoToSave() const;
    // After a save to `destination`: the mended file is deleted, and the saved copy serves
    // further saves and previews in its place.
    void VideoSavedAs(const QString& destination);
    // Deletes the mended file (Back, a new Repair, exit); the source is what Save writes then.
    void DiscardMendedFile();

    // Exchanges the visible wizard page; returns the page that was active before (or null).
    // The page shown is the one state of which page is current.
    CView* SwitchPage(int index);

    // Takes `path` as the source with the extension `extension` (no dot), unchecked: Open and a
    // drop check the file first.
    void SetSource(const QString& path, const QString& extension);

    // The main frame (owned by this object; null before start-up has made it), the document and
    // the popup menus.
    WizardFrame* MainWindow() const { return m_pMainWnd; }
    COrvane_Video_RecoveryDoc* Document() const { return m_pDocument.get(); }
    CContextMenuManager* ContextMenus() const { return m_pContextMenus; }

    // The workflow state, read-only.
    bool RepairPageActive() const { return m_bRepairPageActive != 0; }
    // The page views in page order: 0 the repair page, 1 the save page.
    CView* Page(int index) const { return m_pPages.at(static_cast<std::size_t>(index)); }
    const QString& SourcePath() const { return m_strSourcePath; }
    const QString& SourceExt() const { return m_strSourceExt; }
    // The working copy of the current or last repair; the name stays after the file is gone.
    const QString& TempFilePath() const { return m_strTempFilePath; }
    // Whether the last job behind the progress dialog was stopped.
    bool Stopped() const { return m_bStop; }
    // The progress dialog of the job that runs; valid only while that dialog is open (null
    // before the first).
    CDlgProgress* ProgressDialog() const { return m_pProgressDlg; }
    // The video the last repair mended, in the working folder; empty when the source was sound.
    const QString& MendedFilePath() const { return m_strMendedFilePath; }
    // What the last repair found and did, in one line for the save page.
    const QString& RepairSummary() const { return m_strRepairSummary; }

private:
    // Lets later launches of the program hand their files to this one.
    void ListenForLaterLaunches();
    // Takes `path` as the source; false (after telling the user) when there is no such file.
    bool SelectSource(const QString& path);
    void ShowSelectedSource();
    // Runs the repair tool on the source into a new file in `folder`; true when there is a
    // result to save. Reports every failure itself.
    bool MendSource(const QString& folder, JobControl& job);
    // Asks for a healthy recording from the same camera; empty when the user declines.
    QString AskForReferenceRecording();

    WizardWindows& m_windows;
    std::unique_ptr<COrvane_Video_RecoveryDoc> m_pDocument;
    std::unique_ptr<WizardFrame> m_pMainFrame;
    WizardFrame* m_pMainWnd = nullptr;
    CContextMenuManager* m_pContextMenus = nullptr;

    // Workflow state. Which page is current follows the frame's active view: only SwitchPage
    // and start-up write it, from that view.
    int m_bRepairPageActive = 0;
    QString m_strTempFilePath;
    CDlgProgress* m_pProgressDlg = nullptr;
    std::atomic<bool> m_bStop{false};
    QString m_strSourcePath;
    QString m_strSourceExt;
    SavePage* m_pSaveView = nullptr;
    RepairPage* m_pRepairView = nullptr;
    std::array<CView*, 2> m_pPages{};
    QString m_strMendedFilePath;
    // The file a save made from the mended one, once that is deleted; never deleted here.
    QString m_strSavedMendedPath;
    QString m_strRepairSummary;
};
