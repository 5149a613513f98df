#pragma once
#include "FfmpegHandles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zmtr {

// Keeps the streams of one recording on one time line. A packet whose presentation time lands
// far from where its own stream has got to, and far from where every other stream is, carries
// a bad stamp (one overwritten field, a cluster's wrong time code): it and the packets after it
// are moved back beside their neighbours, until the stream's own stamps fit again. Followed,
// such a jump puts the rest of a stream days later, or squeezes the pictures after it together.
class StampRebase {
public:
    // Streams in the input's order, with the number of pictures their decoding order runs ahead
    // of their presentation (0 for sound). Sparse streams (subtitles, data) are never moved:
    // long gaps between their packets are normal.
    void addStream(AVRational timeBase, bool continuous, int reorderDepth);

    // Takes a packet and hands back those whose times are settled, in their order: after a jump
    // a stream's next few packets wait until the earliest picture of the jumped run is known,
    // since that one, not the first decoded, follows the pictures before the jump.
    std::vector<media::PacketPtr> place(media::PacketPtr packet);
    // At the end of the input: the packets still waiting.
    std::vector<media::PacketPtr> flush();

    int jumps(std::size_t stream) const { return streams_[stream].jumps; }

private:
    struct Stream {
        AVRational timeBase{};
        bool continuous = false;
        std::size_t reorderDepth = 0;
        bool seen = false;
        int jumps = 0;
        std::int64_t offset = 0;   // added to the input's stamps, in the stream's time base
        std::int64_t reached = 0;  // the latest end of a packet so far, in microseconds
        std::vector<std::int64_t> unusedPts;  // presentation times, moved, not yet taken as a decoding time
        std::vector<media::PacketPtr> waiting;  // the start of a jumped run
    };
    std::vector<Stream> streams_;

    bool fits(std::size_t stream, std::int64_t stamp, std::int64_t offset) const;
    void settleJump(Stream& stream);
    void move(Stream& stream, AVPacket& packet);
};

}  // namespace zmtr
