#pragma once
#include "platform/CommandTarget.h"

// The document of the single-document frame. It carries no data; it only takes its place in the
// chain that commands are offered to.
class COrvane_Video_RecoveryDoc : public platform::CommandTarget {};
