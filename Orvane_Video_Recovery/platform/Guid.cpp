/*
 * Formats a fresh Qt UUID with braces and upper-cases its hex letters.
 */
#include "platform/Guid.h"

#include <QUuid>

namespace platform {

QString NewGuidText() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

}  // namespace platform
