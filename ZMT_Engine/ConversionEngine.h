#pragma once

// Decodes the first video stream of `inputPath` and writes every picture as raw YUV 4:2:0
// into "output.mov" in the current directory. Returns the process exit status: 0 when the
// input was read to its end and every picture written, -1 on any failure.
int RunConversion(const char* inputPath);
