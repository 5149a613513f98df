/*
 * Finds MPEG-4 video pictures in raw bytes by their start codes, reads their type and clock, and
 * finds where they end. The constructor takes the clock's resolution from the configuration once;
 * nothing changes after that, so the other calls can come in any order. Both pictureAt() and
 * nextStart() first go through vopAt(), which walks the headers up to the VOP.
 */
#include "Mpeg4VideoFrames.h"

#include "PlainBits.h"
#include "StartCodes.h"

namespace zmtr::mp4 {
namespace {

constexpr std::uint8_t kVisualObjectSequence = 0xB0;
constexpr std::uint8_t kUserData = 0xB2;
constexpr std::uint8_t kGroupOfVops = 0xB3;
constexpr std::uint8_t kVisualObject = 0xB5;
constexpr std::uint8_t kVop = 0xB6;
constexpr std::uint8_t kLastVideoObjectLayer = 0x2F;
// The headers before a VOP are short; a picture whose VOP does not come within this is none.
constexpr std::uint64_t kLongestHeaders = 4096;
constexpr std::size_t kVopHeadBytes = 16;

// User data is left out on purpose: vopAt() lets it stand between headers, but it neither begins a
// picture nor ends one in nextStart().
bool leadsIntoPicture(std::uint8_t code) {
    return code <= kLastVideoObjectLayer || code == kVisualObjectSequence || code == kVisualObject ||
           code == kGroupOfVops || code == kVop;
}

bool isStartCode(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1;
}

// Bits of vop_time_increment: enough for values below the layer's time resolution.
int incrementBits(std::uint32_t resolution) {
    // A resolution of 25 gives 5 bits, as 16 is too small and 32 is enough; a resolution of 1
    // still takes one bit.
    int bits = 1;
    while (bits < 16 && (1u << bits) < resolution) ++bits;
    return bits;
}

}  // namespace

Mpeg4VideoFrames::Mpeg4VideoFrames(std::span<const std::uint8_t> configuration) {
    // Only the first layer header found (0x20 to 0x2F) is read. Whether or not it proves readable,
    // the search ends there.
    for (std::size_t i = 0; i + 4 < configuration.size(); ++i) {
        if (!isStartCode(configuration.subspan(i)) || configuration[i + 3] < 0x20 ||
            configuration[i + 3] > kLastVideoObjectLayer) {
            continue;
        }
        PlainBits bits(configuration.subspan(i + 4));
        bits.skip(1 + 8);  // random_accessible_vol, video_object_type_indication
        int verid = 1;
        if (bits.flag()) {  // is_object_layer_identifier
            verid = static_cast<int>(bits.bits(4));
            bits.skip(3);
        }
        if (bits.bits(4) == 15) bits.skip(16);  // extended pixel aspect ratio
        if (bits.flag()) {  // vol_control_parameters: chroma format, low delay, VBV parameters
            bits.skip(3);
            if (bits.flag()) bits.skip(79);
        }
        const std::uint32_t shape = bits.bits(2);
        if (shape == 3 && verid != 1) bits.skip(4);
        const bool marker = bits.flag();
        const std::uint32_t resolution = bits.bits(16);
        // The fields are set only once the marker bits on both sides of the resolution hold.
        // Otherwise both stay 0, and pictureAt() returns pictures without a clock.
        if (!bits.ok() || !marker || resolution == 0 || !bits.flag()) return;
        timeIncrementBits_ = incrementBits(resolution);
        ticksPerSecond_ = resolution;
        return;
    }
}

std::optional<Mpeg4VideoFrames::Vop> Mpeg4VideoFrames::vopAt(InputFile& file, std::uint64_t offset,
                                                             std::uint64_t end) const {
    Vop vop;
    std::uint64_t position = offset;
    for (;;) {
        if (position + 4 > end) return std::nullopt;
        const auto code = file.view(position, 8);
        if (!isStartCode(code) || (!leadsIntoPicture(code[3]) && code[3] != kUserData)) return std::nullopt;
        if (code[3] == kVop) break;
        // User data may follow another header but not come first, since a picture cannot begin
        // with it.
        if (position == offset && code[3] == kUserData) return std::nullopt;
        if (code[3] == kGroupOfVops) {
            PlainBits bits(code.subspan(4));
            const std::uint32_t hours = bits.bits(5), minutes = bits.bits(6);
            const bool marker = bits.flag();
            const std::uint32_t seconds = bits.bits(6);
            if (!bits.ok() || !marker || minutes > 59 || seconds > 59) return std::nullopt;
            // 1 h 2 min 3 s becomes (60 + 2) * 60 + 3 = 3723 seconds. With several group headers
            // the last one before the VOP counts.
            vop.groupSeconds = (std::int64_t{hours} * 60 + minutes) * 60 + seconds;
        }
        // The limit counts from `offset`, not from the current header, so all headers together
        // share the 4096 bytes.
        position = findStartCode(file, position + 4, std::min(end, offset + kLongestHeaders),
                                 [](std::span<const std::uint8_t> bytes) { return isStartCode(bytes); });
    }
    vop.offset = position;
    return vop;
}

std::optional<PictureHead> Mpeg4VideoFrames::pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const {
    const auto vop = vopAt(file, offset, end);
    if (!vop) return std::nullopt;
    PlainBits bits(file.view(vop->offset + 4, kVopHeadBytes));
    enum : std::uint32_t { Intra, Predicted, Bidirectional, Sprite };
    const std::uint32_t type = bits.bits(2);
    int seconds = 0;
    // The bits 1, 1, 0 mean two seconds ahead. The zero that ends the run is consumed here, so the
    // marker is the next bit. The cap at 60 turns away long runs of ones that are no real header.
    while (bits.flag() && bits.ok()) {  // modulo_time_base: a one for each second
        if (++seconds > 60) return std::nullopt;
    }
    if (!bits.flag()) return std::nullopt;  // marker
    PictureHead head;
    head.key = type == Intra;
    // A B-VOP decoded on its own is skipped, whatever its length.
    head.standsAlone = type != Bidirectional;
    // Without a known resolution the width of the tick field is unknown too, so nothing after this
    // point can be read.
    if (timeIncrementBits_ > 0) {
        PictureClock clock;
        clock.groupSeconds = vop->groupSeconds;
        clock.secondsAhead = seconds;
        clock.tick = bits.bits(timeIncrementBits_);
        clock.ticksPerSecond = ticksPerSecond_;
        clock.anchor = type != Bidirectional;
        // The field can hold more than the resolution allows: at 25 ticks per second its 5 bits
        // reach 31, so 25 to 31 show that this is no picture.
        if (!bits.flag() || clock.tick >= ticksPerSecond_) return std::nullopt;  // marker
        head.clock = clock;
    }
    if (!bits.ok()) return std::nullopt;
    return head;
}

std::uint64_t Mpeg4VideoFrames::nextStart(InputFile& file, std::uint64_t picture, std::uint64_t end) const {
    const auto vop = vopAt(file, picture, end);
    if (!vop) return end;
    // The search starts behind the VOP's own start code. Starting at `picture` would stop at the
    // headers that lead into this same picture.
    return findStartCode(file, vop->offset + 4, end, [](std::span<const std::uint8_t> bytes) {
        return isStartCode(bytes) && leadsIntoPicture(bytes[3]);
    });
}

}  // namespace zmtr::mp4
