#pragma once
// What this process's threads wait on in the system, read from /proc (Linux), so a test can act
// exactly while a job is blocked in a read.
#include <filesystem>
#include <vector>

namespace testsupport {

// The descriptors of this process that are open on `path`.
std::vector<int> descriptorsOn(const std::filesystem::path& path);

// Whether a thread of this process is blocked in a system call whose first argument is one of
// `descriptors` (a read, a splice from it).
bool aThreadWaitsOn(const std::vector<int>& descriptors);

}  // namespace testsupport
