#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <thread>

class JobControl;
class QLabel;
class QProgressBar;
class QPushButton;

// A job the progress dialog runs on its worker thread: true when it did what it was for.
using ProgressJob = std::function<bool(JobControl&)>;

// How a job run behind the progress dialog ended.
enum class JobResult {
    Done,     // the job returned true
    Failed,   // the job returned false; it has told the user why
    Stopped,  // the user confirmed Stop (for a repair also when the job had ended meanwhile)
};

// The modal progress dialog behind which the repair and save jobs run. It starts the job it is
// given on a worker thread when it is first shown and is closed by that worker when the job
// returns, or at once when Stop is confirmed while the job waits in the system (see JobControl).
// The caller sets one mode, which decides the status line and the stop question.
class CDlgProgress : public QDialog {
    Q_OBJECT
public:
    CDlgProgress(QWidget* owner, ProgressJob job);
    ~CDlgProgress() override;

    // Runs the dialog modally; returns after the job has returned and the worker has ended, or
    // after the job was left to itself.
    JobResult DoModal();

    // Sets the bar's position and repaints it (UI thread; jobs report through their JobControl).
    void SetProgressPos(int position);

    // The Stop button: asks, and on Yes tells the job to stop.
    void OnStop();

    // The worker thread's entry: runs the dialog's job, then closes the dialog unless the dialog
    // has left the job to itself.
    static int JobThreadProc(CDlgProgress* dialog, std::shared_ptr<JobControl> job);

    bool m_bRepairMode = false;
    bool m_bSaveMode = false;
    QProgressBar* m_progressBar;
    QPushButton* m_btnStop;
    QLabel* m_staticStatus;
    QLabel* m_staticKeyHint;  // the save's second line: how to stop it without a Stop button

signals:
    void progressChanged(int position);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    bool OnInitDialog();
    void ShowSaveLayout();
    void EndModalRun();
    void ReleaseWorker();

    ProgressJob m_jobToRun;
    std::shared_ptr<JobControl> m_job;
    std::thread m_worker;
    bool m_bInitialised = false;
    bool m_bMayEnd = false;
    bool m_bStopConfirmed = false;
    // Written by the worker before it closes the dialog, read after the modal run.
    bool m_bJobSucceeded = false;
};
