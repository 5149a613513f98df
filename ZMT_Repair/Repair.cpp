#include "Repair.h"

#include "Dispatch.h"
#include "SameFile.h"
#include "TempOutput.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zmtr {
namespace {

// The file's permission bits; throws when it is not a regular file that can be looked at.
unsigned readableFilePermissions(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) throw RepairIoError(path.string() + ": " + error.message());
    if (!std::filesystem::is_regular_file(status)) throw RepairIoError(path.string() + ": not a regular file");
    return static_cast<unsigned>(status.permissions() & std::filesystem::perms::all);
}

// As cp: an OUTPUT that exists is replaced only when the caller may write it. The rename would
// replace even a file they may not write, as long as they may write its folder.
void requireWritableIfPresent(const std::filesystem::path& output) {
#ifdef _WIN32
    if (_waccess(output.c_str(), 2) == 0 || errno == ENOENT) return;
#else
    if (::faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return;
#endif
    throw RepairIoError("Cannot write " + output.string() + ": " + std::strerror(errno));
}

}  // namespace

RepairReport RepairFile(const RepairRequest& request, const RepairContext& context) {
    const unsigned permissions = readableFilePermissions(request.input);
    if (request.reference) readableFilePermissions(*request.reference);
    if (common::IsSameFile(request.input, request.output))
        throw RepairIoError("The output " + request.output.string() + " is the input itself; choose another file.");
    if (request.reference && common::IsSameFile(*request.reference, request.output))
        throw RepairIoError("The output " + request.output.string() + " is the reference recording; choose another file.");

    requireWritableIfPresent(request.output);

    // The input's permission bits, less the umask: a private recording stays private.
    TempOutput temp(request.output, permissions);
    RepairReport report = RepairInto(request.input, request.reference, request.original, temp, context, request.copyHealthy);
    // A healthy input that needs no copy leaves nothing: the temporary file goes unsynced.
    if (report.verdict == RepairReport::Verdict::Healthy && !request.copyHealthy) return report;
    temp.commit(context);
    return report;
}

}  // namespace zmtr
