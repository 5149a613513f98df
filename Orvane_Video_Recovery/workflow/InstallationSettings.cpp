/*
 * Reads the installation's host and e-mail addresses from an INI file beside the program, with
 * compiled-in defaults, and builds the page addresses from the host on each call.
 */
#include "workflow/InstallationSettings.h"
#include "platform/ProgramPaths.h"
#include "resources/InstallationDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// A missing key reads as an empty string and a value of blanks is trimmed to one, so both give the
// default; a setting cannot be blanked through the file.
QString overridden(const QSettings& file, const QString& key, const char* builtIn) {
    const QString value = file.value(key).toString().trimmed();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}
}  // namespace

// The host goes in unchanged, so it must carry no scheme or trailing slash.
QString InstallationSettings::WebSiteAddress() const { return QStringLiteral("https://%1/").arg(webHost); }
QString InstallationSettings::HomePageAddress() const { return QStringLiteral("https://%1/video-repair/").arg(webHost); }
QString InstallationSettings::HowToUseAddress() const {
    return QStringLiteral("https://%1/video-repair/how-to-use.html").arg(webHost);
}

QString InstallationSettingsFilePath() {
    return QFileInfo(platform::ProgramFilePath()).absoluteDir().filePath(QStringLiteral("orvane-video-repair.ini"));
}

InstallationSettings LoadInstallationSettings() {
    const QSettings file(InstallationSettingsFilePath(), QSettings::IniFormat);
    // Values are matched to the struct's fields by position; all are strings, so a swap would
    // still compile.
    return {overridden(file, QStringLiteral("Installation/WebHost"), kDefaultWebHost),
            overridden(file, QStringLiteral("Installation/SalesEmail"), kDefaultSalesEmail),
            overridden(file, QStringLiteral("Installation/SupportEmail"), kDefaultSupportEmail)};
}
