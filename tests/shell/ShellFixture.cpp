/*
 * Surrounds the wizard with recorders: addresses it would open go into a list and beeps are
 * counted. These hooks and the settings file naming the tests' hosts are in place before the base
 * class's SetUp runs, so the wizard meets them from its start. Menu commands are found by id
 * through the frame's menu bar, and pixel counts serve checks on images.
 */
#include "ShellFixture.h"
#include "platform/AddressOpener.h"
#include "platform/CommandMenus.h"
#include "shell/MainFrm.h"

#include <QMenu>
#include <QMenuBar>
#include <filesystem>

void ShellTest::SetUp() {
    platform::SetAddressOpener([this](const QString& address) {
        m_opened << address;
        return m_openSucceeds;
    });
    platform::SetBeeper([this] { ++m_beeps; });
    std::filesystem::create_directories(m_dir / "bin");
    testsupport::writeFile(m_dir / "bin" / "orvane-video-repair.ini",
                           "[Installation]\nWebHost=" + kTestWebHost.toStdString() + "\nSalesEmail=" +
                               kTestSalesEmail.toStdString() + "\nSupportEmail=" + kTestSupportEmail.toStdString() + "\n");
    WizardTest::SetUp();
}

// The hooks point into this fixture, so they are removed before it is destroyed, but only after
// the base class has finished with the wizard.
void ShellTest::TearDown() {
    WizardTest::TearDown();
    platform::SetAddressOpener({});
    platform::SetBeeper({});
}

// The shell made the frame from this class.
CMainFrame* ShellTest::Frame() const { return static_cast<CMainFrame*>(m_app->MainWindow()); }

// Looks only at items directly in the menu bar's popups; an id found in none of them records a
// failure and gives null.
QAction* ShellTest::MenuItem(int command) const {
    for (QAction* popupAction : Frame()->m_wndMenuBar->actions()) {
        QMenu* popup = popupAction->menu();
        if (!popup) continue;
        for (QAction* item : popup->actions()) {
            if (platform::CommandIdOf(item) != command) continue;
            popup->popup(QPoint());  // opening the menu asks the frame what is enabled
            popup->hide();
            return item;
        }
    }
    ADD_FAILURE() << "no menu item for command " << command;
    return nullptr;
}

void ShellTest::ShowSavePage() {
    m_app->SwitchPage(1);
}

int CountPixels(const QImage& image, QColor colour) {
    // rgb() leaves out transparency, so pixels differing only in alpha count as equal.
    return CountPixels(image, [colour](QColor pixel) { return pixel.rgb() == colour.rgb(); });
}

int CountPixels(const QImage& image, const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y))) ++count;
    return count;
}
