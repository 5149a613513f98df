#include "platform/MessageBox.h"
#include "platform/ModalRun.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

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

// The window a box belongs to: the dialog the program is showing, else its main window. Which
// window is active does not decide: without a window manager there may be none.
QWidget* boxOwner() {
    if (QWidget* dialog = QApplication::activeModalWidget()) return dialog;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMainWindow*>(window)) return window;
    return QApplication::activeWindow();
}

// Centred over its owner by the owner's geometry as the program knows it, or over the screen
// when it has none. The dialog's own placement asks the window system, which may not have placed
// an owner shown a moment ago, and guesses a window frame where there may be none.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box
        if (event->spontaneous()) return;
        const QWidget* owner = parentWidget();
        QRect frame = frameGeometry();
        frame.moveCenter(owner ? owner->window()->frameGeometry().center() : screen()->availableGeometry().center());
        move(frame.topLeft());
    }
};

int showRealBox(const QString& text, unsigned style) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, style);
    const int shown = RunModal(*box);
    if ((style & 0xF) == MB_YESNO) return shown == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, unsigned style) {
    auto box = std::make_unique<CentredMessageBox>(iconOf(style), QApplication::applicationName(), text,
                                                   QMessageBox::NoButton, boxOwner());
    box->setTextFormat(Qt::PlainText);
    if ((style & 0xF) == MB_YESNO) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton((style & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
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
