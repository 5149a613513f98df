#pragma once
#include "workflow/WizardWindows.h"

// The composition root's half of start-up: the main frame, the two pages and the about box
// from their concrete classes.
class ShellWindows : public WizardWindows {
public:
    std::unique_ptr<WizardFrame> MakeFrame(COrvane_Video_RecoveryApp& app) override;
    CView* MakeRepairPage(QWidget* clientArea, COrvane_Video_RecoveryApp& app) override;
    CView* MakeSavePage(QWidget* clientArea, COrvane_Video_RecoveryApp& app) override;
    void ShowAboutBox(QWidget* owner) override;
};
