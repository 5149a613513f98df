#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>

// The repair job copies its source in blocks of this size and looks at the stop flag once a block.
constexpr std::size_t kRepairBlockSize = 512;

enum class CopyOutcome { Completed, Stopped, ReadFailed, WriteFailed };

// Copies `source` to `target` block by block until the source ends. After every read that
// returned data, `stopRequested` is asked; when it says yes the block just read is not written.
CopyOutcome CopyInBlocks(std::FILE* source, std::FILE* target, const std::function<bool()>& stopRequested);
