#pragma once
// The concrete windows start-up and the About command need. Only the shell knows their classes,
// so it implements this and hands it to the application object.
#include <memory>

class CView;
class QWidget;
class WizardFrame;

class WizardWindows {
public:
    virtual ~WizardWindows() = default;

    virtual std::unique_ptr<WizardFrame> MakeFrame() = 0;
    // The pages, as children of the frame's client area.
    virtual CView* MakeRepairPage(QWidget* clientArea) = 0;
    virtual CView* MakeSavePage(QWidget* clientArea) = 0;

    // Shows the about box modally over `owner`.
    virtual void ShowAboutBox(QWidget* owner) = 0;
};
