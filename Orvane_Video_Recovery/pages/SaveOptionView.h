#pragma once
#include "platform/View.h"

class QLineEdit;
class QPushButton;

// The save page: the second wizard page, shown after a completed repair.
class CSaveOptionView : public CView {
    Q_OBJECT
public:
    explicit CSaveOptionView(QWidget* parent = nullptr);

    void OnBack();

    QString m_strDestPath;
    QLineEdit* m_editDest;
    QPushButton* m_btnBack;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
