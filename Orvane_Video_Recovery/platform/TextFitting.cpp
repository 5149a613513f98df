#include "platform/TextFitting.h"

#include <QFontMetrics>
#include <QTextDocument>

namespace platform {

QString CompactPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    const qsizetype nameStart = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const QString name = path.mid(nameStart);
    const int folderRoom = width - metrics.horizontalAdvance(name);
    if (nameStart == 0 || folderRoom < metrics.horizontalAdvance(QStringLiteral("\u2026/")))
        return metrics.elidedText(path.mid(nameStart == 0 ? 0 : nameStart), Qt::ElideMiddle, width);
    return metrics.elidedText(path.left(nameStart), Qt::ElideMiddle, folderRoom) + name;
}

QString PlainToolTip(const QString& text) {
    // Tooltips take anything that looks like markup as markup; escaped, it shows as typed. Other
    // text stays as it is and so looks as any tooltip does.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace platform
