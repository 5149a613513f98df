#pragma once
#include "platform/CommandTarget.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <memory>

class CDlgProgress;
class JobControl;
class COrvane_Video_RecoveryDoc;
class CView;
class RepairPage;
class SavePage;
class WizardFrame;
class WizardWindows;

// The one application object: it holds the wizard's whole workflow state and handles the
// application-level commands. The concrete frame and pages come from `windows`, which the shell
// provides.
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
    void OnRepair();
    void OnHelpCommand();
    void OnAppAbout();

    // The repair job, run on the progress dialog's worker thread.
    void RunRepairJob(JobControl& job);

    // The video Save writes and Preview plays: the mended file when there is one, else the source.
    QString VideoToSave() const;
    // After a save to `destination`: the mended file is deleted, and the saved copy serves
    // further saves and previews in its place.
    void VideoSavedAs(const QString& destination);
    // Deletes the mended file (Back, a new Repair, exit); the source is what Save writes then.
    void DiscardMendedFile();

    // Exchanges the visible wizard page; returns the page that was active before (or null).
    CView* SwitchPage(int index);

    // The main frame (owned by this object) and the document.
    WizardFrame* m_pMainWnd = nullptr;
    COrvane_Video_RecoveryDoc* Document() const { return m_pDocument.get(); }

    // Workflow state.
    int m_bRepairPageActive = 0;
    QString m_strTempFilePath;
    CDlgProgress* m_pProgressDlg = nullptr;
    std::atomic<bool> m_bStop{false};
    QString m_strSourcePath;
    QString m_strSourceExt;
    SavePage* m_pSaveView = nullptr;
    RepairPage* m_pRepairView = nullptr;
    std::array<CView*, 2> m_pPages{};
    // Nonzero when the last repair job copied the whole source; 0 before each job and after a failure.
    int m_bRepairResult = 0;
    // The video the last repair mended, in the working folder; empty when the source was sound.
    QString m_strMendedFilePath;
    // The file a save made from the mended one, once that is deleted; never deleted here.
    QString m_strSavedMendedPath;
    // What the last repair found and did, in one line for the save page.
    QString m_strRepairSummary;

private:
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
};

// The live application object (null when there is none).
COrvane_Video_RecoveryApp* GetApp();
