#include "WindowSystemErrors.h"

namespace media::sdl {

// Without X, SDL reports what fails through the calls themselves.
void endOnWindowSystemErrors() {}

}  // namespace media::sdl
