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

QWidget* boxOwner() {
    QWidget* owner = QApplication::activeModalWidget();
    return owner ? owner : QApplication::activeWindow();
}

int showRealBox(const QString& text, unsigned style) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, style);
    const int shown = box->exec();
    if ((style & 0xF) == MB_YESNO) return shown == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, unsigned style) {
    auto box = std::make_unique<QMessageBox>(iconOf(style), QApplication::applicationName(), text,
                                             QMessageBox::NoButton, boxOwner());
    box->setTextFormat(Qt::PlainText);
    if ((style & 0xF) == MB_YESNO) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

int ShowMessageBox(const QString& text, unsigned style) {
    int answer = IDOK;
    CallOnUiThread([&] { answer = responder() ? responder()(text, style) : showRealBox(text, style); });
    return answer;
}

void SetMessageBoxResponder(MessageBoxResponder r) {
    CallOnUiThread([&] { responder() = std::move(r); });
}

}  // namespace platform
