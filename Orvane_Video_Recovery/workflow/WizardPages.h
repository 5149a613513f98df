#pragma once
// The two wizard pages as the workflow sees them. The pages implement these; start-up keeps
// them as the shell made them.
#include <QString>

class JobControl;

class RepairPage {
public:
    virtual ~RepairPage() = default;

    // Shows that `path` has been chosen as the source.
    virtual void ShowSource(const QString& path) = 0;
};

class SavePage {
public:
    virtual ~SavePage() = default;

    // The menu's Save: the same as the page's Save button.
    virtual void OnSave() = 0;

    // The save job, run on the progress dialog's worker thread; true when the file was saved.
    virtual bool RunSaveJob(JobControl& job) = 0;

    // Shows what the repair found and did, in one line.
    virtual void ShowRepairSummary(const QString& summary) = 0;
};
