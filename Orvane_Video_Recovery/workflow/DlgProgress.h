#pragma once
#include <QDialog>
#include <memory>
#include <thread>

class JobControl;
class QLabel;
class QProgressBar;
class QPushButton;

// The modal progress dialog behind which the repair and save jobs run. It starts the job on a
// worker thread when it is first shown and is closed by that worker when the job returns, or at
// once when Stop is confirmed while the job waits in the system (see JobControl).
class CDlgProgress : public QDialog {
    Q_OBJECT
public:
    explicit CDlgProgress(QWidget* parent = nullptr);
    ~CDlgProgress() override;

    // Runs the dialog modally; returns after the job has returned and the worker has ended, or
    // after the job was left to itself.
    int DoModal();

    // Sets the bar's position and repaints it (UI thread; jobs report through their JobControl).
    void SetProgressPos(int position);

    // The Stop button: asks, and on Yes sets the stop flag and tells the job.
    void OnStop();

    // The worker thread's entry: runs the dialog's job, then closes the dialog unless the dialog
    // has left the job to itself.
    static int JobThreadProc(CDlgProgress* dialog, std::shared_ptr<JobControl> job);

    bool m_bRepairMode = false;
    bool m_bSaveMode = false;
    QProgressBar* m_progressBar;
    QPushButton* m_btnStop;
    QLabel* m_staticStatus;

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
    void EndModalRun();
    void ReleaseWorker();

    std::shared_ptr<JobControl> m_job;
    std::thread m_worker;
    bool m_bInitialised = false;
    bool m_bMayEnd = false;
};
