#include "workflow/DlgProgress.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/ModalRun.h"
#include "platform/UiThread.h"
#include "resources/ResourceIds.h"
#include "workflow/JobControl.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <system_error>

namespace {
const QString kRepairStatus = QStringLiteral("Please wait video file repair process is active... ");
const QString kSaveStatus = QStringLiteral("Please wait video file saving process is active... ");
const QString kSaveKeyHint = QStringLiteral("Press Esc to stop saving.");
const QString kStopRepairQuestion = QStringLiteral("Are you sure, stop Repair?");
const QString kStopSaveQuestion = QStringLiteral("Are you sure, stop Saving?");
const QString kWorkerNotStarted = QStringLiteral("The process could not be started.\nPlease close other programs and try again.");
}  // namespace

CDlgProgress::CDlgProgress(QWidget* owner, ProgressJob job)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_progressBar(new QProgressBar(this)),
      m_btnStop(new QPushButton(QStringLiteral("Stop"), this)),
      m_staticStatus(new QLabel(this)),
      m_staticKeyHint(new QLabel(this)),
      m_jobToRun(std::move(job)) {
    setObjectName(QStringLiteral("CDlgProgress"));
    setWindowTitle(QString());
    setModal(true);
    setFont(platform::DialogFont());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    const platform::DialogUnits units(platform::DialogTemplateFont());
    setFixedSize(units.Size(281, 41));
    // The template's 160 units cut the status line in the pages' face; it takes the line's width.
    m_staticStatus->setGeometry(units.Rect(4, 1, 273, 12));
    m_progressBar->setGeometry(units.Rect(1, 15, 249, 14));
    m_btnStop->setGeometry(units.Rect(252, 14, 27, 15));
    platform::SetControlId(m_staticStatus, ids::IDC_STATIC_STATUS);
    platform::SetControlId(m_progressBar, ids::IDC_PROGRESS_BAR);
    platform::SetControlId(m_btnStop, ids::IDC_BTN_STOP);
    m_progressBar->setTextVisible(false);
    m_staticStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_staticKeyHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_staticKeyHint->hide();
    // Enter must not press Stop: only a click (or Esc, which asks the same question) does.
    m_btnStop->setAutoDefault(false);
    m_btnStop->setDefault(false);
    connect(m_btnStop, &QPushButton::clicked, this, &CDlgProgress::OnStop);
}

CDlgProgress::~CDlgProgress() { ReleaseWorker(); }

JobResult CDlgProgress::DoModal() {
    platform::RunModal(*this);
    ReleaseWorker();
    // A Yes that came after the job had ended still counts for a repair, whose result is then
    // discarded; a save that was complete by then has written its file, and that is what counts.
    if (m_bStopConfirmed && !(m_bSaveMode && m_bJobSucceeded)) return JobResult::Stopped;
    return m_bJobSucceeded ? JobResult::Done : JobResult::Failed;
}

void CDlgProgress::ReleaseWorker() {
    if (!m_worker.joinable()) return;
    // A job left to itself ends on its own, when the system lets it; exit does not wait for it.
    if (m_job->Abandoned()) m_worker.detach();
    else m_worker.join();
}

void CDlgProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
}

bool CDlgProgress::OnInitDialog() {
    m_staticStatus->setText(QString());
    m_staticStatus->setText(m_bRepairMode ? kRepairStatus : m_bSaveMode ? kSaveStatus : QString());
    m_progressBar->setRange(0, 100);
    m_progressBar->show();

    // Flat on a white face; the theme still draws it as a button (an outline in the artwork's blue).
    m_btnStop->setFlat(true);
    QPalette face = m_btnStop->palette();
    face.setColor(QPalette::Button, Qt::white);
    m_btnStop->setPalette(face);
    m_btnStop->update();
    m_btnStop->setToolTip(QStringLiteral("Stop Process"));

    m_job = std::make_shared<JobControl>([this](int position) { SetProgressPos(position); },
                                         [this](const QString& text) { m_staticStatus->setText(text); });
    try {
        m_worker = std::thread(&CDlgProgress::JobThreadProc, this, m_job);
    } catch (const std::system_error&) {
        platform::ShowFailure(kWorkerNotStarted);
        // Closed once the modal loop runs; there is no job that could close it.
        QMetaObject::invokeMethod(this, &CDlgProgress::EndModalRun, Qt::QueuedConnection);
    }

    if (m_bSaveMode) ShowSaveLayout();
    return true;
}

// A save has no Stop button: its bar takes the button's place, under a second line that says
// how to stop it, and the dialog grows by that line.
void CDlgProgress::ShowSaveLayout() {
    const platform::DialogUnits units(platform::DialogTemplateFont());
    m_btnStop->hide();
    m_staticKeyHint->setText(kSaveKeyHint);
    m_staticKeyHint->setGeometry(units.Rect(4, 11, 273, 10));
    m_staticKeyHint->show();
    m_progressBar->setGeometry(units.Rect(1, 23, 279, 14));
    setFixedSize(units.Size(281, 49));
}

int CDlgProgress::JobThreadProc(CDlgProgress* dialog, std::shared_ptr<JobControl> job) {
    // The job is copied first: the dialog is gone when the job was left to itself.
    const ProgressJob run = dialog->m_jobToRun;
    const bool succeeded = run && run(*job);
    if (job->Abandoned()) return 1;
    // Whatever the job, the dialog is closed: nothing else ever would.
    platform::CallOnUiThread([dialog, succeeded] {
        dialog->m_bJobSucceeded = succeeded;
        dialog->EndModalRun();
    });
    return 1;
}

void CDlgProgress::EndModalRun() {
    m_bMayEnd = true;
    done(QDialog::Accepted);
}

void CDlgProgress::done(int result) {
    // The job uses this dialog until it returns, so nothing else may end the modal run.
    if (m_bMayEnd) QDialog::done(result);
}

void CDlgProgress::SetProgressPos(int position) {
    m_progressBar->setValue(position);
    m_progressBar->repaint();
    emit progressChanged(position);
}

void CDlgProgress::OnStop() {
    if (!m_bRepairMode && !m_bSaveMode) return;
    const QString& question = m_bRepairMode ? kStopRepairQuestion : kStopSaveQuestion;
    if (!platform::AskYesNo(question)) return;

    m_bStopConfirmed = true;
    // A job that waits on its source may wait for ever; the dialog does not wait with it.
    if (m_job && m_job->RequestStop()) EndModalRun();
}

void CDlgProgress::reject() { OnStop(); }

void CDlgProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

// Alt+F4 and the close box ask the stop question, as Esc does; only the job ends the dialog.
void CDlgProgress::closeEvent(QCloseEvent* event) {
    if (m_bMayEnd) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    OnStop();
}
