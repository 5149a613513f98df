#pragma once
#include "workflow/RepairReport.h"

#include <QString>
#include <functional>
#include <optional>

// One run of the repair tool ZMTR on the working copy of a source video.
struct RepairToolRequest {
    QString tool;       // the tool's full path
    QString source;     // what the tool reads (the working copy); never written by it
    QString original;   // the user's video the source is a copy of: a reference is looked for
                        // beside it, and the tool's reasons name it; empty when the source is it
    QString reference;  // a healthy recording from the same camera; empty for none
    QString output;     // appears only when the tool has written it whole; never for a sound video
};

struct RepairToolOutcome {
    enum class Kind {
        Written,        // exit 0 with a report the wizard understood
        Unrecoverable,  // exit 1: nothing playable; `reason` is its code, `message` the tool's words
        Failed,         // anything else; `message` says what went wrong
        Stopped,        // ended on request
    };
    Kind kind = Kind::Failed;
    std::optional<RepairReport> report;  // when written
    QString message;
    QString reason;  // when unrecoverable: a code of RepairProtocol.h
};

// Whether the tool says that an MP4/MOV has no index and no reference was found.
bool NeedsReferenceRecording(const RepairToolOutcome& outcome);

// Runs the tool and waits for its end. Its progress (0 to 100) goes to `progress` as it comes;
// `stopRequested` is asked all the while, and a yes ends the tool; `slowToStop` hears when it
// has not ended half a second later. However the tool ended, no temporary file of its own is
// left beside the output (a killed tool cannot remove it).
RepairToolOutcome RunRepairTool(const RepairToolRequest& request, const std::function<void(int percent)>& progress,
                                const std::function<bool()>& stopRequested, const std::function<void()>& slowToStop);

// The name of the output whose temporary file the tool names `fileName` (".OUTPUT.zmtr-N"),
// empty when it is no such name.
QString OutputOfRepairToolTemporary(const QString& fileName);
