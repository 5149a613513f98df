#include "platform/MessageBox.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

MessageBoxResponder& responder() {
    static MessageBoxResponder instance;
    return instance;
}

QMessageBox::Icon iconOf(unsigned style) {
    switch (style & 0xF0) {
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int showRealBox(const QString& text, unsigned style) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(iconOf(style), QApplication::applicationName(), text, QMessageBox::NoButton, owner);
    if ((style & 0xF) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

}  // namespace

int ShowMessageBox(const QString& text, unsigned style) {
    int answer = IDOK;
    CallOnUiThread([&] { answer = responder() ? responder()(text, style) : showRealBox(text, style); });
    return answer;
}

void SetMessageBoxResponder(MessageBoxResponder r) {
    CallOnUiThread([&] { responder() = std::move(r); });
}

}  // namespace platform
