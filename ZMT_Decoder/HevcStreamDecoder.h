#pragma once

// Decodes the bare HEVC stream "input.hevc" of the current directory into the raw YUV 4:2:0
// frame stream "output.yuv", reporting every packet and picture on standard output.
// Returns the process exit status: 0 on success, -1 when start-up, reading or writing fails, the
// decoder's negative error code when decoding fails.
int RunHevcDecoder();
