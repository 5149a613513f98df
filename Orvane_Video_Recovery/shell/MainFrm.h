#pragma once
#include "platform/CommandTarget.h"

#include <QMainWindow>

class CView;

// The program's one top-level window: menu bar, the current wizard page, status bar.
class CMainFrame : public QMainWindow, public platform::CommandTarget {
    Q_OBJECT
public:
    CMainFrame();

    // The area between the bars; the pages are its children.
    QWidget* ClientArea() const { return m_clientArea; }

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view);

    // Gives the child carrying the first pane id the whole client area.
    void RecalcLayout();

    // The targets a command is offered to: the active page, the document, this frame, the application.
    platform::CommandChain CommandChain() const;

private:
    QWidget* m_clientArea;
    CView* m_pActiveView = nullptr;
};
