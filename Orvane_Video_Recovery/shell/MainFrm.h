#pragma once
#include "workflow/WizardFrame.h"

class COrvane_Video_RecoveryApp;
class CStatusBarLink;
class CView;
class QMenuBar;
class QStatusBar;

// The program's one top-level window: menu bar, the current wizard page, status bar. It has a
// fixed outer size, asks before the program is closed and enables the File commands by the
// wizard's current page, which it learns from the application object it is made for.
class CMainFrame : public WizardFrame {
    Q_OBJECT
public:
    explicit CMainFrame(COrvane_Video_RecoveryApp& app);
    ~CMainFrame() override;

    // The area between the bars; the pages are its children.
    QWidget* ClientArea() const override { return m_clientArea; }

    CView* GetActiveView() const override { return m_pActiveView; }
    void SetActiveView(CView* view) override;

    // Gives the child carrying the first pane id the whole client area.
    void RecalcLayout() override;

    // The targets a command is offered to: the active page, the document, this frame, the application.
    platform::CommandChain CommandChain() const override;

    // Centres the frame on its screen.
    void CenterWindow() override;

    // The status bar's blank field becomes "Saved to <folder>", a link that opens the folder.
    void ShowSavedFolder(const QString& folder) override;
    void ClearSavedFolder() override;

    // Command 326, the status bar's hyperlink: the product's home page.
    void OnHomepageLink();

    QMenuBar* m_wndMenuBar;
    QStatusBar* m_wndStatusBar;

    // The outer size the frame keeps, window frame included where the platform has one.
    static constexpr QSize kOuterSize{840, 520};

protected:
    // Every way of closing arrives here: the close box, Alt+F4, the system menu, File > Exit.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Tab and Shift+Tab move among the controls of the current page only: the other page stays
    // shown at zero size until it is first switched in.
    bool focusNextPrevChild(bool next) override;

private:
    void LoadAccelerators();
    void BuildStatusBar();
    void KeepOuterSize();

    QWidget* m_clientArea;
    CView* m_pActiveView = nullptr;
    // The first blank field of the status bar, and the folder it opens once a save has gone there.
    CStatusBarLink* m_savedField = nullptr;
    QString m_savedFolder;
    QWidget* m_lastStatusElement = nullptr;
    COrvane_Video_RecoveryApp& m_app;
};
