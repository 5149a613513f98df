#pragma once

// Plays the picture track of `inputPath` in the window "Video_Player", each picture at its
// presentation time, until the input ends or the window is closed; space pauses and resumes.
// Returns the process exit status: 0 after the end of the input or a closed window, -1 on any
// failure. Prints nothing of its own.
int RunPreviewPlayer(const char* inputPath);
