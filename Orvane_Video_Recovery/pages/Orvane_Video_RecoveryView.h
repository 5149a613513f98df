#pragma once
#include "platform/View.h"

class QLabel;
class QPushButton;

// The repair page: the first wizard page, where the source video is chosen and repaired.
class COrvane_Video_RecoveryView : public CView {
    Q_OBJECT
public:
    explicit COrvane_Video_RecoveryView(QWidget* parent = nullptr);

    // Shows that `path` has been chosen as the source.
    void ShowSource(const QString& path);

    QLabel* m_staticPath;
    QPushButton* m_btnAddFile;
    QPushButton* m_btnRepair;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
