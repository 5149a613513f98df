// The save's copy as a program of its own, so a test can end it half-way with a signal:
//   save_standin SOURCE TARGET     ends with 0 when the copy is in place, 1 otherwise.
#include "platform/SafeFileCopy.h"
#include "platform/WorkingFiles.h"

#include <QString>

namespace {
class NeverStop final : public platform::CopyControl {
public:
    bool StopRequested() override { return false; }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    platform::RemoveWorkingFilesOnTermination();
    NeverStop control;
    const auto outcome = platform::SafeFileCopy(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), control);
    return outcome.outcome == platform::SaveOutcome::Saved ? 0 : 1;
}
