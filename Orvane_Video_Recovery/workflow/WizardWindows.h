#pragma once
// The concrete windows start-up and the About command need. Only the shell knows their classes,
// so it implements this and hands it to the application object; each window is given the
// application object it works for.
#include <memory>

class COrvane_Video_RecoveryApp;
class CView;
class QWidget;
class WizardFrame;

class WizardWindows {
public:
    virtual ~WizardWindows() = default;

    virtual std::unique_ptr<WizardFrame> MakeFrame(COrvane_Video_RecoveryApp& app) = 0;
    // The pages, as children of the frame's client area: the repair page implements RepairPage,
    // the save page SavePage.
    virtual CView* MakeRepairPage(QWidget* clientArea, COrvane_Video_RecoveryApp& app) = 0;
    virtual CView* MakeSavePage(QWidget* clientArea, COrvane_Video_RecoveryApp& app) = 0;

    // Shows the about box modally over `owner`.
    virtual void ShowAboutBox(QWidget* owner) = 0;
};
