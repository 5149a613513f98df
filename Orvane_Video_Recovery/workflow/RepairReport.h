#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

// A code, key or option of the repair tool (RepairProtocol.h) as a QString.
QString RepairProtocolText(std::string_view protocolText);

// One finding of the repair tool: its code (RepairProtocol.h) and its sentence for people.
struct RepairFinding {
    QString code;
    QString text;
};

// What the repair tool reports on its last output line when it has written its output.
struct RepairReport {
    bool healthy = false;           // nothing was wrong: the output is the input byte for byte
    QList<RepairFinding> findings;  // what was wrong and what was done
    qint64 pictures = 0;            // pictures written
    qint64 picturesSeen = 0;        // pictures found in the input or listed in its index
    qint64 tracksKept = 0;          // tracks written
    qint64 tracksSeen = 0;          // tracks the input (or its reference) shows
};

// The report in `line`, a JSON object; nothing when it is not one the wizard can rely on.
std::optional<RepairReport> ParseRepairReport(const QByteArray& line);

// Why the repair tool wrote nothing (its status 1): a reason code and the sentence for people.
struct RepairRefusal {
    QString reason;
    QString message;
};

// The refusal in `line`, the tool's last line on standard error; nothing when it is not one.
std::optional<RepairRefusal> ParseRepairRefusal(const QByteArray& line);

// The one line the save page shows: what was found and done, e.g.
// "Index rebuilt: 1,204 of 1,210 pictures kept.".
QString RepairSummaryLine(const RepairReport& report);
