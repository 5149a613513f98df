#include "Repair.h"

#include "Dispatch.h"
#include "TempOutput.h"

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

// Also through links and other spellings of the path: same device, same file number.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

RepairReport RepairFile(const RepairRequest& request, const RepairContext& context) {
    const unsigned permissions = readableFilePermissions(request.input);
    if (request.reference) readableFilePermissions(*request.reference);
    if (sameFile(request.input, request.output))
        throw RepairIoError("The output " + request.output.string() + " is the input itself; choose another file.");
    if (request.reference && sameFile(*request.reference, request.output))
        throw RepairIoError("The output " + request.output.string() + " is the reference recording; choose another file.");

    // The input's permission bits, less the umask: a private recording stays private.
    TempOutput temp(request.output, permissions);
    RepairReport report = RepairInto(request.input, request.reference, request.original, temp, context);
    temp.commit(context);
    return report;
}

}  // namespace zmtr
