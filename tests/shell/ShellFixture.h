#pragma once
// A started wizard (see WizardTest) whose address opener and beeper are recorded, with an
// installation settings file beside the program that names hosts of the tests' own.
#include "WizardFixture.h"

#include <QImage>
#include <QStringList>
#include <functional>

class CMainFrame;
class QAction;

class ShellTest : public WizardTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CMainFrame* Frame() const;

    // The menu bar's item for `command`, with its enabling brought up to date as when its menu opens.
    QAction* MenuItem(int command) const;

    // What the commands of the wizard see after a completed repair.
    void ShowSavePage();

    QStringList m_opened;         // every address handed to the desktop
    bool m_openSucceeds = true;   // what the desktop answers
    int m_beeps = 0;
};

inline const QString kTestWebHost = QStringLiteral("web.test.example");
inline const QString kTestSalesEmail = QStringLiteral("buy@test.example");
inline const QString kTestSupportEmail = QStringLiteral("help@test.example");

// How many pixels of `image` have exactly `colour`, or satisfy `test`.
int CountPixels(const QImage& image, QColor colour);
int CountPixels(const QImage& image, const std::function<bool(QColor)>& test);
