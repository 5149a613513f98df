/*
 * Turns what FFmpeg knows about an opened input, plus a few direct reads of the file, into
 * findings. The index check runs for every format; the others depend on the demuxer's name, with
 * AVI and Matroska handed to their own structure checks, and ASF and MPEG-TS judged here by file
 * size. No packets are read, so index entries and duration are those the caller's context already
 * holds.
 */
#include "ContainerChecks.h"

#include "AviStructure.h"
#include "MatroskaStructure.h"

#include <fstream>

#include <string_view>

namespace zmtr {
namespace {

namespace finding = repairprotocol::finding;

// Compares the whole name, so a demuxer that lists several formats must be given with its full
// comma-separated list, as "matroska,webm" is.
bool isFormat(const AVFormatContext& input, std::string_view name) { return std::string_view(input.iformat->name) == name; }

struct IndexSummary {
    int entries = 0;
    int pastTheEnd = 0;
};

IndexSummary summariseIndexes(const AVFormatContext& input, std::int64_t fileSize) {
    IndexSummary summary;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        AVStream* stream = input.streams[i];
        const int count = avformat_index_get_entries_count(stream);
        summary.entries += count;
        for (int e = 0; e < count; ++e) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
            // An entry may end exactly at the end of the file: with fileSize 1000, pos 900 and
            // size 100 is fine, size 101 is counted.
            if (entry->pos < 0 || entry->pos + entry->size > fileSize) ++summary.pastTheEnd;
        }
    }
    return summary;
}

// Transport stream packets take 188, 192 or 204 bytes depending on the variant, which is not known
// here, so a multiple of any one passes. 188000 is 1000 packets of 188; 188100 leaves a remainder
// for all three and counts as cut.
bool endsMidPacket(std::int64_t fileSize) {
    return fileSize % 188 != 0 && fileSize % 192 != 0 && fileSize % 204 != 0;
}

// The ASF File Properties object states the size of the whole file, index included (0 when
// it was written live).
std::int64_t asfDeclaredSize(const std::filesystem::path& path) {
    static const std::string kFilePropertiesGuid = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";
    constexpr std::size_t kSizeOffset = 40, kHeaderBytes = 1 << 16;
    std::ifstream file(path, std::ios::binary);
    std::string head(kHeaderBytes, '\0');
    file.read(head.data(), kHeaderBytes);
    head.resize(static_cast<std::size_t>(file.gcount()));
    const std::size_t at = head.find(kFilePropertiesGuid);
    // Returning 0 when the field is not found, or not wholly within the bytes read, means no
    // finding, since 0 is never larger than the file.
    if (at == std::string::npos || at + kSizeOffset + 8 > head.size()) return 0;
    std::int64_t size = 0;
    for (int i = 7; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(head[at + kSizeOffset + static_cast<std::size_t>(i)]);
    return size;
}

}  // namespace

std::vector<Finding> ContainerFindings(const AVFormatContext& input, const std::filesystem::path& path, std::int64_t fileSize) {
    std::vector<Finding> findings;
    const IndexSummary index = summariseIndexes(input, fileSize);
    if (index.pastTheEnd > 0)
        findings.push_back({finding::kIndexPastEnd, "The index points past the end of the file (" + std::to_string(index.pastTheEnd) + " entries)."});

    if (isFormat(input, "avi")) {
        const std::vector<Finding> avi = AviFindings(path, fileSize);
        findings.insert(findings.end(), avi.begin(), avi.end());
    }
    if (isFormat(input, "asf") && asfDeclaredSize(path) > fileSize)
        findings.push_back({finding::kCut, "The file is shorter than its header says: it is cut, or its index is lost."});
    if (isFormat(input, "matroska,webm")) {
        const std::vector<Finding> matroska = MatroskaFindings(path, fileSize);
        findings.insert(findings.end(), matroska.begin(), matroska.end());
        // Entries are summed over all streams, so one indexed stream is enough to prevent this
        // finding.
        if (index.entries == 0) findings.push_back({finding::kSeekIndexMissing, "The Cues (seek index) are missing."});
        if (input.duration == AV_NOPTS_VALUE) findings.push_back({finding::kDurationMissing, "The duration is missing."});
    }
    if (isFormat(input, "mpegts") && endsMidPacket(fileSize)) findings.push_back({finding::kCut, "The file ends in the middle of a packet."});
    return findings;
}

}  // namespace zmtr
