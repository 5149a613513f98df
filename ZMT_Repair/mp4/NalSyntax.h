#pragma once
// What the index rebuild needs to know of one NAL unit, whatever the codec: whether it can be one
// at all, where it stands in an access unit, and what orders and keys the picture it belongs to.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zmtr::mp4 {

struct NalFacts {
    enum class Role {
        Invalid,        // not a NAL unit of this stream (bad header, unknown parameter set, ...)
        Leading,        // stands before the pictures of an access unit (delimiter, parameter sets, SEI)
        Slice,          // coded picture data
        Trailing,       // belongs to the access unit so far (suffix SEI, end of sequence, filler, other layers)
    };
    Role role = Role::Invalid;
    bool parameterSet = false;
    // For slices:
    bool firstSliceOfPicture = false;
    bool key = false;                 // IDR / IRAP: decoding can start here
    bool skippedAfterRandomAccess = false;  // HEVC RASL: not decodable when decoding started at its IRAP
    // Picture order (8.2.1 in both standards): the lsb as sent, and how it moves the counter.
    bool hasOrderLsb = false;         // false: pictures are shown in decoding order
    std::uint32_t orderLsb = 0;
    std::uint32_t maxOrderLsb = 0;
    bool resetsOrder = false;         // IDR (and HEVC IRAP that starts a coded video sequence)
    bool anchorsOrder = false;        // later pictures derive their order from this one
};

class NalSyntax {
public:
    virtual ~NalSyntax() = default;

    // Inspects a NAL unit from its first bytes (`head`, at most headBytes; the header included)
    // and its whole size. Parameter sets the unit refers to are those learnt so far.
    virtual NalFacts inspect(std::span<const std::uint8_t> head, std::size_t nalSize) const = 0;

    // Learns a parameter set from its whole NAL unit (header included); false when it does not parse.
    virtual bool learnParameterSet(std::span<const std::uint8_t> nal) = 0;

    // Bytes of a NAL unit inspect wants to see.
    static constexpr std::size_t headBytes = 96;
};

enum class VideoCodec { H264, Hevc };

// A syntax for `codec` with the parameter sets of the reference's decoder configuration record
// (avcC / hvcC). Null when the record does not parse; `nalLengthSize` is its length-field size.
std::unique_ptr<NalSyntax> makeNalSyntax(VideoCodec codec, std::span<const std::uint8_t> configuration,
                                         int& nalLengthSize);

}  // namespace zmtr::mp4
