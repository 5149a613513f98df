#pragma once
// What the repair tool ZMTR and its callers (the wizard, scripts, the tests) agree on: its exit
// statuses, the prefix of its progress lines, the keys of its JSON lines and the codes in them.
// Texts in the JSON lines are for people; callers decide on the codes alone.
//
// Exit 0: the last line on standard output is the report,
//   {"verdict": "mended", "container": "mp4", "findings": [{"code": "cut", "text": "…"}],
//    "streams": [{"type": "video", "codec": "h264"}], "pictures": 88, "pictures_seen": 90,
//    "tracks_seen": 2, "duration": 3.52}
// Exit 1: standard error ends with the reason for people, then {"reason": "no_index", "message": "…"}.
#include <string_view>

namespace repairprotocol {

// Exit statuses.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitUnrecoverable = 1;
inline constexpr int kExitUsageOrIo = 2;
inline constexpr int kExitStopped = 130;  // the tool then ends by the stop signal itself

// Options, given before INPUT OUTPUT ("--" ends them).
namespace option {
inline constexpr std::string_view kReference = "--reference";          // HEALTHY: a recording of the same camera
inline constexpr std::string_view kCopyOf = "--copy-of";               // ORIGINAL: INPUT is its copy; references are looked for beside it
inline constexpr std::string_view kNoHealthyCopy = "--no-healthy-copy";  // a healthy INPUT is judged, not copied
inline constexpr std::string_view kProgress = "--progress";
inline constexpr std::string_view kEndOfOptions = "--";
}  // namespace option

// With --progress: "progress N", N from 0 to 100, never falling.
inline constexpr std::string_view kProgressPrefix = "progress ";

namespace key {
inline constexpr std::string_view kVerdict = "verdict";
inline constexpr std::string_view kContainer = "container";
inline constexpr std::string_view kFindings = "findings";
inline constexpr std::string_view kCode = "code";  // of a finding
inline constexpr std::string_view kText = "text";  // of a finding
inline constexpr std::string_view kStreams = "streams";
inline constexpr std::string_view kStreamType = "type";
inline constexpr std::string_view kStreamCodec = "codec";
inline constexpr std::string_view kPictures = "pictures";            // video pictures written
inline constexpr std::string_view kPicturesSeen = "pictures_seen";   // found in the input or listed in its index
inline constexpr std::string_view kTracksSeen = "tracks_seen";       // tracks the input (or its reference) shows
inline constexpr std::string_view kDuration = "duration";            // seconds
inline constexpr std::string_view kReason = "reason";    // of exit 1
inline constexpr std::string_view kMessage = "message";  // of exit 1
}  // namespace key

namespace verdict {
inline constexpr std::string_view kHealthy = "healthy";  // the output is the input byte for byte (none with --no-healthy-copy)
inline constexpr std::string_view kMended = "mended";
}  // namespace verdict

// Why nothing was written (exit 1).
namespace reason {
inline constexpr std::string_view kEmptyFile = "empty_file";
inline constexpr std::string_view kNotMedia = "not_media";                  // no video or sound the reader knows
inline constexpr std::string_view kNothingPlayable = "nothing_playable";    // not one whole picture or sound sample
inline constexpr std::string_view kCannotWriteFormat = "cannot_write_format";
inline constexpr std::string_view kNoIndex = "no_index";                    // a reference recording would let it be rebuilt
inline constexpr std::string_view kNotMp4 = "not_mp4";
inline constexpr std::string_view kNoMediaData = "no_media_data";
inline constexpr std::string_view kBadReference = "bad_reference";          // the reference itself cannot serve
inline constexpr std::string_view kWrongReference = "wrong_reference";      // from another camera or other settings
inline constexpr std::string_view kUnsupportedCodec = "unsupported_codec";  // its pictures are of a codec no reference lets be rebuilt
// The result failed the check against what the input held.
inline constexpr std::string_view kTracksLost = "tracks_lost";
inline constexpr std::string_view kOutOfSync = "out_of_sync";
inline constexpr std::string_view kWrongPictureRate = "wrong_picture_rate";
inline constexpr std::string_view kPicturesUndecodable = "pictures_undecodable";
}  // namespace reason

// What was wrong, or what was done about it (exit 0).
namespace finding {
inline constexpr std::string_view kIndexMissing = "index_missing";
inline constexpr std::string_view kIndexDamaged = "index_damaged";
inline constexpr std::string_view kIndexPastEnd = "index_past_end";
inline constexpr std::string_view kIndexRebuilt = "index_rebuilt";
inline constexpr std::string_view kSeekIndexMissing = "seek_index_missing";
inline constexpr std::string_view kDurationMissing = "duration_missing";
inline constexpr std::string_view kCut = "cut";
inline constexpr std::string_view kDamageSkipped = "damage_skipped";            // bytes of damaged data passed over
inline constexpr std::string_view kDamagedPacketsDropped = "damaged_packets_dropped";
inline constexpr std::string_view kPacketsRefused = "packets_refused";          // by the writer of the container
inline constexpr std::string_view kUnreadableSkipped = "unreadable_skipped";    // ranges the disk would not give
inline constexpr std::string_view kReadProblems = "read_problems";              // the reader's complaints
inline constexpr std::string_view kTimestampsMended = "timestamps_mended";      // made to rise
inline constexpr std::string_view kTimestampsRebased = "timestamps_rebased";    // a jump taken out
inline constexpr std::string_view kRateFromSound = "rate_from_sound";
inline constexpr std::string_view kIndexTimesKept = "index_times_kept";   // a damaged index's own times, kept
inline constexpr std::string_view kTrackLeftOut = "track_left_out";

inline constexpr std::string_view kAll[] = {
    kIndexMissing, kIndexDamaged, kIndexPastEnd, kIndexRebuilt, kSeekIndexMissing, kDurationMissing,
    kCut, kDamageSkipped, kDamagedPacketsDropped, kPacketsRefused, kUnreadableSkipped, kReadProblems,
    kTimestampsMended, kTimestampsRebased, kRateFromSound, kIndexTimesKept, kTrackLeftOut};
}  // namespace finding

}  // namespace repairprotocol
