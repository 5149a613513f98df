/*
 * Turns the repair tool's JSON result lines into checked structs, and a report into the one
 * sentence shown to the user. Both parsers go through objectIn and the typed readers below it,
 * which yield nothing on a missing or wrongly typed value, so one bad required field rejects the
 * whole line. RepairSummaryLine works on a finished report alone: headlineFor picks the opening
 * words from the findings, and kept words the counts. No state is carried from one call to the
 * next.
 */
#include "workflow/RepairReport.h"

#include "RepairProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

// The length is passed along because a string_view need not end in a null character.
QString RepairProtocolText(std::string_view protocolText) {
    return QString::fromLatin1(protocolText.data(), static_cast<qsizetype>(protocolText.size()));
}

namespace {

namespace key = repairprotocol::key;
namespace finding = repairprotocol::finding;

std::optional<QJsonObject> objectIn(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Valid JSON whose top level is an array is turned down too, as the callers look values up by
    // key.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// A count in the report: a whole number that is not negative (and that a double holds exactly).
std::optional<qint64> countIn(const QJsonObject& object, std::string_view name) {
    const QJsonValue value = object.value(RepairProtocolText(name));
    // A missing key gives an undefined value, which is no double, so absent and wrongly typed
    // counts end alike.
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The limit is 2^53: above it a double skips whole numbers, so a count could have been rounded
    // unnoticed. 1210 passes, while 12.5 fails the floor test and -1 the first one.
    if (number < 0 || number != std::floor(number) || number > 9007199254740992.0) return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QString> textIn(const QJsonObject& object, std::string_view name) {
    const QJsonValue value = object.value(RepairProtocolText(name));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// One bad entry discards the whole list, while an empty array is a valid list without findings.
std::optional<QList<RepairFinding>> findingsIn(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<RepairFinding> findings;
    for (const QJsonValue& entry : value.toArray()) {
        // An entry that is not an object reads as an empty one here, so its code is missing and
        // the check below rejects it.
        const std::optional<QString> code = textIn(entry.toObject(), key::kCode);
        const std::optional<QString> sentence = textIn(entry.toObject(), key::kText);
        if (!code || code->isEmpty() || !sentence) return std::nullopt;
        findings.push_back({*code, *sentence});
    }
    return findings;
}

struct Headline {
    std::string_view code;
    QLatin1StringView headline;
};

// What the save page calls the repair a finding led to. Where several findings came together,
// the first entry here names the repair: the index, say, is what was rebuilt, though the cut
// was found first.
constexpr Headline kHeadlines[] = {
    {finding::kIndexRebuilt, QLatin1StringView("Index rebuilt")},
    {finding::kIndexMissing, QLatin1StringView("Index rebuilt")},
    {finding::kIndexDamaged, QLatin1StringView("Index rebuilt")},
    {finding::kIndexTimesKept, QLatin1StringView("Index rebuilt")},
    {finding::kIndexPastEnd, QLatin1StringView("Index rewritten")},
    {finding::kCut, QLatin1StringView("Cut recording mended")},
    {finding::kSeekIndexMissing, QLatin1StringView("Seek index rebuilt")},
    {finding::kDurationMissing, QLatin1StringView("Duration restored")},
    {finding::kDamagedPacketsDropped, QLatin1StringView("Damaged parts removed")},
    {finding::kDamageSkipped, QLatin1StringView("Damaged data skipped")},
    {finding::kUnreadableSkipped, QLatin1StringView("Unreadable parts skipped")},
    {finding::kTimestampsMended, QLatin1StringView("Timestamps mended")},
    {finding::kTimestampsRebased, QLatin1StringView("Timestamp jumps removed")},
    {finding::kRateFromSound, QLatin1StringView("Pictures timed by the sound")},
    {finding::kPacketsRefused, QLatin1StringView("Unwritable packets left out")},
    {finding::kReadProblems, QLatin1StringView("Reading problems passed over")},
    {finding::kTrackLeftOut, QLatin1StringView("Tracks left out")},
};
// For a code this wizard does not know yet.
constexpr QLatin1StringView kAnyOtherRepair("Damage mended");

QString headlineFor(const QList<RepairFinding>& findings) {
    // The table is the outer loop, so its order decides and not that of the findings: with kCut
    // reported first and kIndexRebuilt second, the result is still "Index rebuilt".
    for (const Headline& entry : kHeadlines)
        for (const RepairFinding& found : findings)
            if (found.code == RepairProtocolText(entry.code)) return entry.headline;
    return kAnyOtherRepair;
}

// 1204 as "1,204", whatever the desktop's language.
QString withSeparators(qint64 count) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(count); }

// The noun follows the number seen, not the number kept: 1 of 2 gives "1 of 2 pictures kept", and
// 0 of 1 gives "0 of 1 picture kept".
QString kept(qint64 count, qint64 seen, const QString& one, const QString& many) {
    return QStringLiteral("%1 of %2 %3 kept").arg(withSeparators(count), withSeparators(seen), seen == 1 ? one : many);
}

}  // namespace

std::optional<RepairReport> ParseRepairReport(const QByteArray& line) {
    const std::optional<QJsonObject> object = objectIn(line);
    if (!object) return std::nullopt;
    const std::optional<QString> verdict = textIn(*object, key::kVerdict);
    // An empty optional is unequal to any text, so a missing verdict is turned away here as well.
    if (verdict != RepairProtocolText(repairprotocol::verdict::kHealthy) && verdict != RepairProtocolText(repairprotocol::verdict::kMended))
        return std::nullopt;
    std::optional<QList<RepairFinding>> findings = findingsIn(object->value(RepairProtocolText(key::kFindings)));
    const QJsonValue streams = object->value(RepairProtocolText(key::kStreams));
    const std::optional<qint64> pictures = countIn(*object, key::kPictures);
    const std::optional<qint64> picturesSeen = countIn(*object, key::kPicturesSeen);
    const std::optional<qint64> tracksSeen = countIn(*object, key::kTracksSeen);
    // Required for a healthy verdict too, so a zero in the report was really sent and never stands
    // for a missing count.
    if (!findings || !streams.isArray() || !pictures || !picturesSeen || !tracksSeen) return std::nullopt;

    RepairReport report;
    report.healthy = verdict == RepairProtocolText(repairprotocol::verdict::kHealthy);
    report.findings = std::move(*findings);
    report.pictures = *pictures;
    report.picturesSeen = *picturesSeen;
    // Only the number of entries is used; what a stream entry holds is not checked.
    report.tracksKept = streams.toArray().size();
    report.tracksSeen = *tracksSeen;
    return report;
}

std::optional<RepairRefusal> ParseRepairRefusal(const QByteArray& line) {
    const std::optional<QJsonObject> object = objectIn(line);
    if (!object) return std::nullopt;
    const std::optional<QString> reason = textIn(*object, key::kReason);
    const std::optional<QString> message = textIn(*object, key::kMessage);
    // Neither text may be empty: the reason is compared with a known code to decide on a second
    // run, and the message may be all the user gets to see.
    if (!reason || reason->isEmpty() || !message || message->isEmpty()) return std::nullopt;
    return RepairRefusal{*reason, *message};
}

QString RepairSummaryLine(const RepairReport& report) {
    if (report.healthy) return QStringLiteral("No damage found: the video is saved as it is.");
    QStringList counts;
    // Pictures are mentioned even when all were kept, but not when none were seen, which would
    // read "0 of 0".
    if (report.picturesSeen > 0)
        counts << kept(report.pictures, report.picturesSeen, QStringLiteral("picture"), QStringLiteral("pictures"));
    // Tracks appear only when some were lost. With 1204 of 1210 pictures, 2 of 3 tracks and a
    // rebuilt index, the line reads "Index rebuilt: 1,204 of 1,210 pictures kept, 2 of 3 tracks
    // kept."
    if (report.tracksKept < report.tracksSeen)
        counts << kept(report.tracksKept, report.tracksSeen, QStringLiteral("track"), QStringLiteral("tracks"));
    const QString headline = headlineFor(report.findings);
    if (counts.isEmpty()) return headline + QLatin1Char('.');
    return headline + QStringLiteral(": ") + counts.join(QStringLiteral(", ")) + QLatin1Char('.');
}
