/*
 * Renders widgets to images for comparison, and sends them help and drag events to see how they
 * respond. Grab and Bitmap both convert to RGB32, so their images can be compared pixel by pixel.
 * A ForeignDrag holds its window, position and data from the entry until the drop or the leave.
 */
#include "PageProbes.h"
#include "platform/Bitmaps.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QWindow>
#include <cstdlib>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage Bitmap(int id) { return platform::LoadBitmap(id, 1.0).toImage().convertToFormat(QImage::Format_RGB32); }

bool SamePicture(const QImage& shown, const QImage& expected) {
    // The bound is inclusive and applies to each channel alone: red 100 against 108 passes, 100
    // against 109 fails the picture.
    constexpr int kTolerance = 8;
    if (shown.size() != expected.size()) return false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
                std::abs(qBlue(a) - qBlue(b)) > kTolerance)
                return false;
        }
    return true;
}

QString TooltipAt(QWidget* widget, QPoint pos) {
    // A hidden tip fades out on a timer; the probe wants to see only what this event shows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("qtooltip_label")) window->hide();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
    // sendEvent returns only after the event was handled, so the tooltip state read here is
    // already the answer to it.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QStringList ForeignMimeData::formats() const { return {QStringLiteral("text/uri-list")}; }

// QMimeData's readers such as urls() arrive here, as nothing is stored in the base class. Other
// types get an invalid QVariant.
QVariant ForeignMimeData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType != QLatin1String("text/uri-list")) return {};
    QVariantList urls;
    for (const QUrl& url : m_urls) urls.append(QUrl(url.toString()));  // parsed anew: shares nothing
    return urls;
}

// The widget's window needs its native window already, since windowHandle() is null before that.
// The position is moved into window coordinates: (5, 5) in a widget at (20, 30) becomes (25, 35).
ForeignDrag::ForeignDrag(QWidget* widget, QPoint pos, const QList<QUrl>& urls)
    : m_window(widget->window()->windowHandle()), m_pos(widget->mapTo(widget->window(), pos)), m_data(urls) {
    // The desktop follows its entry with a move at the same place and goes by the answer to that.
    QDragEnterEvent enter(m_pos, Qt::CopyAction, &m_data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &enter);
    QDragMoveEvent move(m_pos, Qt::CopyAction, &m_data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &move);
    // An accepted move whose action was changed from copy to another does not count.
    m_accepted = move.isAccepted() && move.dropAction() == Qt::CopyAction;
}

ForeignDrag::~ForeignDrag() {
    // After a drop the drag is over for the window, so no leave follows.
    if (m_ended) return;
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(m_window, &leave);
}

bool ForeignDrag::Drop() {
    m_ended = true;
    QDropEvent drop(m_pos, Qt::CopyAction, &m_data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &drop);
    QCoreApplication::processEvents();  // what the drop left to do once it was over
    return drop.isAccepted();
}

QString ShownCharacters(const QString& text) {
    // Plain text skips the HTML parser, which would collapse its line breaks and runs of spaces.
    // "<b>ab</b>" comes back as "ab".
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

bool ShowsAsPlainText(QLabel* label) {
    // The copied settings affect how the text is laid out and painted; one left out could make the
    // images differ although the label is plain. The comparison at the end is exact, without
    // SamePicture's tolerance.
    QLabel plain(label->text());
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAutoFillBackground(label->autoFillBackground());
    plain.setAlignment(label->alignment());
    plain.setWordWrap(label->wordWrap());
    plain.setMargin(label->margin());
    plain.setIndent(label->indent());
    plain.setContentsMargins(label->contentsMargins());
    plain.resize(label->size());
    return Grab(label) == Grab(&plain);
}
