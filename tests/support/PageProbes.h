#pragma once
// Looking at widgets as a person would: their pixels and the tooltip they show.
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QUrl>

class QLabel;
class QWidget;
class QWindow;

// The widget as it paints itself now.
QImage Grab(QWidget* widget);

// The pixel picture of bitmap `id` at 1x.
QImage Bitmap(int id);

// Whether two pictures show the same: equal sizes, and no colour channel further apart than the
// text renderer's own variation between two renderings of the same picture.
bool SamePicture(const QImage& shown, const QImage& expected);

// What the widget's tooltip says when the pointer rests at `pos` (empty when none shows).
QString TooltipAt(QWidget* widget, QPoint pos);

// The data of a drag from another program: as the desktop does, it is handed over anew at every
// request, so a copy of it shares nothing with an earlier one and must not outlive its list.
class ForeignMimeData : public QMimeData {
public:
    explicit ForeignMimeData(QList<QUrl> urls) : m_urls(std::move(urls)) {}
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QList<QUrl> m_urls;
};

// A drag of `urls` from another program, delivered to the window of `widget` as the desktop
// delivers it: entering at `pos` (in `widget`'s coordinates), where Qt gives it to the widget
// there that takes drops. It leaves again on destruction unless it was dropped.
class ForeignDrag {
public:
    ForeignDrag(QWidget* widget, QPoint pos, const QList<QUrl>& urls);
    ~ForeignDrag();
    ForeignDrag(const ForeignDrag&) = delete;
    ForeignDrag& operator=(const ForeignDrag&) = delete;

    // Whether the window said it would take the drop here.
    bool Accepted() const { return m_accepted; }
    // Releases it; true when the window took it.
    bool Drop();

private:
    QWindow* m_window;
    QPoint m_pos;
    ForeignMimeData m_data;
    bool m_accepted = false;
    bool m_ended = false;
};

// The characters a tooltip (or a label taking text as Qt guesses) shows for `text`: what looks like
// markup shows as what the markup makes of it.
QString ShownCharacters(const QString& text);

// Whether `label` shows its text character for character, as plain text: it paints exactly as a
// plain-text label of the same text, font, size and alignment does.
bool ShowsAsPlainText(QLabel* label);
