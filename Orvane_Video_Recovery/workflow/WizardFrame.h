#pragma once
#include "platform/CommandTarget.h"

#include <QMainWindow>

class CView;

// The main frame as the workflow sees it: the window the pages live in, which page is showing
// and the chain commands are offered to. The shell's CMainFrame is the one there is.
class WizardFrame : public QMainWindow, public platform::CommandTarget {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // The area between the bars; the pages are its children.
    virtual QWidget* ClientArea() const = 0;

    virtual CView* GetActiveView() const = 0;
    virtual void SetActiveView(CView* view) = 0;

    // Gives the child carrying the first pane id the whole client area.
    virtual void RecalcLayout() = 0;

    // The targets a command is offered to: the active page, the document, this frame, the application.
    virtual platform::CommandChain CommandChain() const = 0;

    // Centres the frame on its screen.
    virtual void CenterWindow() = 0;

    // Shows in the status bar where the last save went: a link that opens `folder`.
    virtual void ShowSavedFolder(const QString& folder) = 0;
    // Blanks that field again, when it no longer speaks of the video being worked on.
    virtual void ClearSavedFolder() = 0;
};
