#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    COrvane_Video_RecoveryApp app;
    if (!app.InitInstance()) return 0;
    return QApplication::exec();
}
