#pragma once
#include "controls/CustomEdit.h"
#include "controls/ToolButton.h"
#include "platform/View.h"
#include "workflow/WizardPages.h"

#include <QLabel>
#include <QString>

class COrvane_Video_RecoveryApp;

// The save page: the second wizard page, shown after a completed repair. Its buttons choose the
// destination (Browse), save, preview the source and go back to the repair page.
class CSaveOptionView : public CView, public SavePage {
    Q_OBJECT
public:
    CSaveOptionView(COrvane_Video_RecoveryApp& app, QWidget* parent);

    // Commands of the page's buttons (Save also serves the menu's Save).
    void OnBrowse();
    void OnSave() override;
    void OnBack();
    void OnPreview();

    // The save job, run on the progress dialog's worker thread; true when the file was saved.
    bool RunSaveJob(JobControl& job) override;

    void ShowRepairSummary(const QString& summary) override;

    QString m_strDestPath;
    CToolButton* m_btnBrowse = nullptr;
    CToolButton* m_btnPreview = nullptr;
    CToolButton* m_btnSave = nullptr;
    CToolButton* m_btnBack = nullptr;
    CCustomEdit* m_editDest = nullptr;
    QLabel* m_staticDestCaption = nullptr;
    QLabel* m_staticDone = nullptr;
    QLabel* m_staticSummary = nullptr;
    // Nonzero when the last save job copied the source; 0 before each save and after a failure.
    int m_bSaveResult = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Refuses, with a message, a destination that would replace the source or that lies where no
    // file can be saved.
    bool DestinationRefused(const QString& destination) const;

    COrvane_Video_RecoveryApp& m_app;
};
