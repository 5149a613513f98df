#pragma once
#include "workflow/WizardWindows.h"

// The composition root's half of start-up: the main frame, the two pages and the about box
// from their concrete classes.
class ShellWindows : public WizardWindows {
public:
    std::unique_ptr<WizardFrame> MakeFrame() override;
    CView* MakeRepairPage(QWidget* clientArea) override;
    CView* MakeSavePage(QWidget* clientArea) override;
    void ShowAboutBox(QWidget* owner) override;
};
