/*
 * Builds a ranked shortlist from one folder: the entries are filtered by extension and file type,
 * a file met twice or excluded is dropped, and the rest are sorted and cut to the wanted number.
 * Real files go through the duplicate check before links, so the order of these steps decides
 * which name of a file survives. A folder that cannot be resolved gives an empty list.
 */
#include "ReferenceCandidates.h"

#include "SameFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <string>
#include <string_view>

namespace zmtr::mp4 {
namespace {

namespace fs = std::filesystem;

// The extension is lowered first, so ".MP4" matches as well as ".mp4". Taking each character as
// unsigned keeps tolower defined for bytes above 127.
bool namedLikeARecording(const fs::path& path) {
    constexpr std::array<std::string_view, 5> kExtensions = {".mp4", ".mov", ".m4v", ".3gp", ".3g2"};
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Whether an entry is a file of the folder (`realFolder`, its canonical path): a regular file,
// or a link to one in that same folder. Not other links, folders, devices and the like.
bool fileWithin(const fs::directory_entry& entry, const fs::path& realFolder) {
    std::error_code error;
    if (entry.is_symlink(error)) {
        // Resolves the whole chain of links, so the final file's folder is what gets compared;
        // that only works because `realFolder` is canonical too.
        const fs::path target = fs::canonical(entry.path(), error);
        return !error && target.parent_path() == realFolder && fs::is_regular_file(target, error) && !error;
    }
    return entry.is_regular_file(error) && !error;
}

// Counts equal leading bytes and stops at the end of the shorter name: "GX010042.MP4" and
// "GX010043.MP4" share 7.
std::size_t sharedStart(const std::string& a, const std::string& b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

struct Candidate {
    fs::path path;
    std::size_t sharedName;
    fs::file_time_type::duration apart;
};

}  // namespace

std::vector<fs::path> ReferenceCandidates(const fs::path& beside, const std::vector<fs::path>& excluded, std::size_t most) {
    std::error_code error;
    // A bare file name has no parent path, and an empty path could not be resolved, so the current
    // folder stands in.
    const fs::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
    const fs::path realFolder = fs::canonical(folder, error);
    if (error) return {};
    const std::string name = beside.filename().string();
    const fs::file_time_type time = fs::last_write_time(beside, error);

    std::vector<Candidate> found;
    std::vector<fs::path> seen = excluded;
    const auto isSeen = [&](const fs::path& file) {
        return std::any_of(seen.begin(), seen.end(), [&](const fs::path& other) {
            return !other.empty() && common::IsSameFile(file, other);
        });
    };
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (namedLikeARecording(entry.path()) && fileWithin(entry, realFolder)) entries.push_back(entry);
    // A file under its own name rather than through a link to it.
    std::stable_partition(entries.begin(), entries.end(), [](const fs::directory_entry& entry) {
        std::error_code ignored;
        return !entry.is_symlink(ignored);
    });
    for (const fs::directory_entry& entry : entries) {
        // A link to a file already listed ends here, since the partition put the real files first.
        if (isSeen(entry.path())) continue;
        seen.push_back(entry.path());
        const auto written = fs::last_write_time(entry.path(), error);
        // A file whose time cannot be read counts as farthest away, so it comes last among equal
        // names. The earlier time is subtracted from the later, so the distance is not negative.
        const auto apart = error ? fs::file_time_type::duration::max() : (written > time ? written - time : time - written);
        found.push_back({entry.path(), sharedStart(entry.path().filename().string(), name), apart});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.sharedName != b.sharedName) return a.sharedName > b.sharedName;
        if (a.apart != b.apart) return a.apart < b.apart;
        // The path settles remaining ties, so the result does not depend on the order in which the
        // folder lists its files.
        return a.path < b.path;
    });
    std::vector<fs::path> nearest;
    for (std::size_t i = 0; i < found.size() && i < most; ++i) nearest.push_back(found[i].path);
    return nearest;
}

}  // namespace zmtr::mp4
