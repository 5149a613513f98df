#include "AccessUnits.h"

#include "BigEndian.h"

#include <algorithm>
#include <vector>

namespace zmtr::mp4 {
namespace {

// Parameter sets are small; one larger than this is not learnt.
constexpr std::uint64_t kLargestParameterSet = 64 * 1024;
// No picture is larger; NAL units that would make one so are taken for the next thing.
constexpr std::uint64_t kLargestAccessUnit = 256 << 20;

}  // namespace

AccessUnitReader::AccessUnitReader(InputFile& file, NalSyntax& syntax, int nalLengthSize, std::uint64_t dataEnd,
                                   std::uint64_t largestNal, std::function<bool(std::uint64_t)> soundAt)
    : file_(file), syntax_(syntax), nalLengthSize_(nalLengthSize), dataEnd_(dataEnd), largestNal_(largestNal),
      soundAt_(std::move(soundAt)) {}

AccessUnitReader::Unit AccessUnitReader::unitAt(std::uint64_t offset) {
    Unit unit;
    const auto lengthSize = static_cast<std::uint64_t>(nalLengthSize_);
    if (offset + lengthSize >= dataEnd_) return unit;
    const auto head = file_.view(offset, static_cast<std::size_t>(lengthSize + NalSyntax::headBytes));
    const std::uint64_t length = bigEndian(head.data(), static_cast<std::size_t>(lengthSize));
    if (length == 0 || length > largestNal_) return unit;
    unit.size = lengthSize + length;
    unit.pastEnd = unit.size > dataEnd_ - offset;
    const std::size_t available = std::min<std::size_t>(head.size() - lengthSize, static_cast<std::size_t>(length));
    unit.facts = syntax_.inspect(head.subspan(static_cast<std::size_t>(lengthSize), available),
                                 static_cast<std::size_t>(length));
    return unit;
}

void AccessUnitReader::learnFrom(std::uint64_t offset, const Unit& unit) {
    if (unit.pastEnd || unit.size > kLargestParameterSet) return;
    std::vector<std::uint8_t> nal(static_cast<std::size_t>(unit.size));
    file_.readAt(offset, nal.data(), nal.size());
    syntax_.learnParameterSet(std::span<const std::uint8_t>(nal).subspan(static_cast<std::size_t>(nalLengthSize_)));
}

std::uint64_t AccessUnitReader::firstPossibleStart(std::uint64_t from, std::uint64_t to) {
    // unitAt() finds no unit where the length field does not end before the data does, or
    // holds 0 or more than the largest unit.
    const auto lengthSize = static_cast<std::uint64_t>(nalLengthSize_);
    const std::uint64_t last = std::min(to, dataEnd_ > lengthSize ? dataEnd_ - lengthSize : 0);
    constexpr std::uint64_t kStep = 64 * 1024;  // well inside a view
    for (std::uint64_t at = from; at < last;) {
        const std::uint64_t stop = std::min(last, at + kStep);
        const auto bytes = file_.view(at, static_cast<std::size_t>(stop - at + lengthSize - 1));
        for (std::size_t i = 0; at + i < stop && i + lengthSize <= bytes.size(); ++i) {
            const std::uint64_t length = bigEndian(bytes.data() + i, static_cast<std::size_t>(lengthSize));
            if (length != 0 && length <= largestNal_) return at + i;
        }
        at = stop;
    }
    return to;
}

bool AccessUnitReader::startsAt(std::uint64_t offset) {
    return offset == dataEnd_ || unitAt(offset).facts.role != NalFacts::Role::Invalid;
}

std::optional<AccessUnit> AccessUnitReader::at(std::uint64_t offset, bool learn) {
    using Role = NalFacts::Role;
    AccessUnit unit;
    unit.offset = offset;
    bool sawSlice = false;
    std::uint64_t position = offset;
    while (position < dataEnd_) {
        const Unit nal = unitAt(position);
        const Role role = nal.facts.role;
        const bool startsNext = role == Role::Leading || (role == Role::Slice && nal.facts.firstSliceOfPicture);
        if (role == Role::Invalid || (sawSlice && startsNext) || position - offset + nal.size > kLargestAccessUnit) break;
        if (!sawSlice) {
            if (!startsNext) break;
        } else if (nal.pastEnd ? role != Role::Slice
                               : !(nal.size == dataEnd_ - position || startsAt(position + nal.size) ||
                                   soundAt_(position + nal.size))) {
            // What follows the picture's first slice must itself be followed by something known;
            // else it is sound or damage that happens to look like a NAL unit.
            break;
        }
        if (role == Role::Slice && !sawSlice) {
            sawSlice = true;
            unit.firstSlice = nal.facts;
        }
        if (nal.pastEnd) {
            unit.whole = false;
            position = dataEnd_;
            break;
        }
        if (learn && nal.facts.parameterSet) learnFrom(position, nal);
        position += nal.size;
    }
    if (!sawSlice) return std::nullopt;
    unit.size = position - offset;
    return unit;
}

}  // namespace zmtr::mp4
