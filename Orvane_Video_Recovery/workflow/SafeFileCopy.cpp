#include "workflow/SafeFileCopy.h"

#include <QFile>
#include <QSaveFile>
#include <vector>

namespace {
constexpr qint64 kCopyBlockSize = 1024 * 1024;
}

bool SafeFileCopy(const QString& source, const QString& target) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) return false;
    // Until commit() the bytes live under a temporary name; an uncommitted file is removed.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly)) return false;
    std::vector<char> block(kCopyBlockSize);
    for (;;) {
        const qint64 count = input.read(block.data(), kCopyBlockSize);
        if (count < 0) return false;
        if (count == 0) break;
        if (output.write(block.data(), count) != count) return false;
    }
    return output.commit();
}
