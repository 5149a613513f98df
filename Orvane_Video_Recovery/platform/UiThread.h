#pragma once
#include <functional>

namespace platform {

// Runs `work` on the user-interface thread and returns when it is done (a synchronous send):
// directly when called there, otherwise queued to that thread while the caller blocks.
void CallOnUiThread(const std::function<void()>& work);

bool IsUiThread();

}  // namespace platform
