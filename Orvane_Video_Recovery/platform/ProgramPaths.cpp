/*
 * Tells where the running program's file lies and how the platform writes paths; a path held in a
 * function-local static, when not empty, takes precedence over the one Qt reports.
 */
#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {
QString& programPathOverride() {
    static QString path;
    return path;
}
}  // namespace

QString ProgramFilePath() {
    if (!programPathOverride().isEmpty()) return programPathOverride();
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

void SetProgramFilePathForTesting(const QString& path) { programPathOverride() = path; }

QChar PathSeparator() { return QDir::separator(); }

QString ExecutableSuffix() {
#ifdef _WIN32
    return QStringLiteral(".exe");
#else
    return {};
#endif
}

}  // namespace platform
