#include "workflow/RepairReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace {

// A count in the report: a whole number that is not negative (and that a double holds exactly).
std::optional<qint64> countIn(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number != std::floor(number) || number > 9007199254740992.0) return std::nullopt;
    return static_cast<qint64>(number);
}

struct Headline {
    QLatin1StringView findingStart;
    QLatin1StringView headline;
};

// The tool's findings by the words they start with, and what the save page calls the repair
// they led to. The first entry that matches one of the findings names the repair.
constexpr Headline kHeadlines[] = {
    {QLatin1StringView("Index rebuilt"), QLatin1StringView("Index rebuilt")},
    {QLatin1StringView("The index (moov) is missing"), QLatin1StringView("Index rebuilt")},
    {QLatin1StringView("The index is missing"), QLatin1StringView("Index rebuilt")},
    {QLatin1StringView("The index is damaged"), QLatin1StringView("Index rebuilt")},
    {QLatin1StringView("The index points past the end"), QLatin1StringView("Index rewritten")},
    {QLatin1StringView("The file is cut"), QLatin1StringView("Cut recording mended")},
    {QLatin1StringView("The file is shorter than its header says"), QLatin1StringView("Cut recording mended")},
    {QLatin1StringView("The file ends in the middle of a packet"), QLatin1StringView("Cut recording mended")},
    {QLatin1StringView("The Cues (seek index) are missing"), QLatin1StringView("Seek index rebuilt")},
    {QLatin1StringView("The duration is missing"), QLatin1StringView("Duration restored")},
    {QLatin1StringView("Dropped"), QLatin1StringView("Damaged parts removed")},
    {QLatin1StringView("Read past"), QLatin1StringView("Unreadable parts skipped")},
    {QLatin1StringView("Made the timestamps"), QLatin1StringView("Timestamps mended")},
};
constexpr QLatin1StringView kAnyOtherRepair("Damage mended");

QString headlineFor(const QStringList& findings) {
    for (const Headline& entry : kHeadlines)
        for (const QString& finding : findings)
            if (finding.startsWith(entry.findingStart)) return entry.headline;
    return kAnyOtherRepair;
}

// 1204 as "1,204", whatever the desktop's language.
QString withSeparators(qint64 count) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(count); }

}  // namespace

std::optional<RepairReport> ParseRepairReport(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    const QString verdict = object.value(QLatin1StringView("verdict")).toString();
    if (verdict != QLatin1StringView("healthy") && verdict != QLatin1StringView("mended")) return std::nullopt;
    const QJsonValue findings = object.value(QLatin1StringView("findings"));
    if (!findings.isArray()) return std::nullopt;
    const std::optional<qint64> pictures = countIn(object, QStringLiteral("pictures"));
    const std::optional<qint64> picturesSeen = countIn(object, QStringLiteral("pictures_seen"));
    if (!pictures || !picturesSeen) return std::nullopt;

    RepairReport report;
    report.healthy = verdict == QLatin1StringView("healthy");
    for (const QJsonValue& finding : findings.toArray()) {
        if (!finding.isString()) return std::nullopt;
        report.findings << finding.toString();
    }
    report.pictures = *pictures;
    report.picturesSeen = *picturesSeen;
    return report;
}

QString RepairSummaryLine(const RepairReport& report) {
    if (report.healthy) return QStringLiteral("No damage found: the video is saved as it is.");
    const QString headline = headlineFor(report.findings);
    if (report.picturesSeen == 0) return headline + QLatin1Char('.');
    const QString noun = report.picturesSeen == 1 ? QStringLiteral("picture") : QStringLiteral("pictures");
    return QStringLiteral("%1: %2 of %3 %4 kept.")
        .arg(headline, withSeparators(report.pictures), withSeparators(report.picturesSeen), noun);
}
