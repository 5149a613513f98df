#pragma once
#include <QString>
#include <functional>

namespace platform {

// Hands a web address or mailto: link to the desktop; true when the desktop took it.
bool OpenAddress(const QString& address);

// Replaces the desktop (tests); an empty opener restores it.
using AddressOpener = std::function<bool(const QString& address)>;
void SetAddressOpener(AddressOpener opener);

// The short warning sound of the desktop; replaceable for tests like the opener.
void Beep();
void SetBeeper(std::function<void()> beeper);

}  // namespace platform
