#pragma once
#include <QDialog>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal progress dialog behind which the repair and save jobs run. It starts the job on a
// worker thread when it is first shown and is closed by that worker when the job returns.
class CDlgProgress : public QDialog {
    Q_OBJECT
public:
    explicit CDlgProgress(QWidget* parent = nullptr);
    ~CDlgProgress() override;

    // Runs the dialog modally; returns after the job has returned and the worker has ended.
    int DoModal();

    // Sets the bar's position and repaints it; callable from the worker, which waits for it.
    void SetProgressPos(int position);

    // The Stop button: asks, and on Yes sets the stop flag.
    void OnStop();

    // The worker thread's entry: runs the dialog's job, then closes the dialog.
    static int JobThreadProc(CDlgProgress* dialog);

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
    void EndAfterJob();

    std::thread m_worker;
    bool m_bInitialised = false;
    bool m_bJobEnded = false;
};
