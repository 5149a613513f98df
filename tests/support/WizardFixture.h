#pragma once
// A started wizard in a folder of its own: the program "lives" in <temp>/bin, where the test
// decides which companion tools exist, and every modal window is answered by a script. The
// wizard is put together by the shell, as the program does it; a test sees only the layers it
// links besides this fixture.
#include "TempDir.h"
#include "platform/ScriptedResponses.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/WizardWindows.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class COrvane_Video_RecoveryView;
class CSaveOptionView;

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString ProgramFolder() const;
    void InstallTool(const QString& toolName) const;  // an empty stand-in file beside the program
    // The engine and the repair tool, which Repair needs: the repair tool is a stand-in program
    // that follows the script given with RepairToolScript (without one it finds the source
    // sound). A new script forgets the runs before it.
    void InstallRepairTools() const;
    void RepairToolScript(const std::string& script) const;
    // The argument vectors the repair tool's runs received, in order.
    std::vector<std::vector<std::string>> RepairToolRuns() const;
    QString MakeFile(const std::string& name, const std::string& bytes) const;

    // Runs `work` on the UI thread once the modal progress dialog's loop runs, with the dialog.
    void OnceDialogRuns(std::function<void(CDlgProgress*)> work);
    // Runs `work` on the UI thread, with the dialog, once the job is blocked reading `source`.
    void OnceTheJobWaitsOn(const std::filesystem::path& source, std::function<void(CDlgProgress*)> work);

    // Ends the wizard and starts it again, as a new run of the program would.
    void RestartWizard();

    // Selects `path` as the source, as Open does.
    void SelectSource(const QString& path) const;
    // Runs Repair and returns the progress positions its dialog showed.
    std::vector<int> Repair();
    bool OnSavePage() const;
    bool OnRepairPage() const;

    // Files left in the program's folder besides the stand-in tools.
    QStringList FilesLeftInProgramFolder() const;

    // The two pages as what they are, for the tests of the pages.
    COrvane_Video_RecoveryView* RepairView() const;
    CSaveOptionView* SaveView() const;
    // The save page's Back button, for tests that only go through the page.
    void PressBack() const;

    testsupport::TempDir m_dir;
    std::unique_ptr<WizardWindows> m_windows;
    std::unique_ptr<COrvane_Video_RecoveryApp> m_app;
    std::unique_ptr<platform::ScriptedMessageBoxes> m_boxes;
    std::unique_ptr<platform::ScriptedFileDialogs> m_dialogs;
};
