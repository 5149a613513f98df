#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// What the repair tool reports on its last output line when it has written its output.
struct RepairReport {
    bool healthy = false;  // nothing was wrong: the output is the input byte for byte
    QStringList findings;  // short sentences, what was wrong and what was done
    qint64 pictures = 0;       // pictures written
    qint64 picturesSeen = 0;   // pictures found in the input or listed in its index
};

// The report in `line`, a JSON object; nothing when it is not one the wizard can rely on.
std::optional<RepairReport> ParseRepairReport(const QByteArray& line);

// The one line the save page shows: what was found and done, e.g.
// "Index rebuilt: 1,204 of 1,210 pictures kept.".
QString RepairSummaryLine(const RepairReport& report);
