/*
 * Sends addresses and beeps to the desktop unless a replacement function has been set, each kept
 * in a function-local static that is constructed at first use.
 */
#include "platform/AddressOpener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {
AddressOpener& opener() {
    static AddressOpener instance;
    return instance;
}
std::function<void()>& beeper() {
    static std::function<void()> instance;
    return instance;
}
}  // namespace

bool OpenAddress(const QString& address) {
    if (opener()) return opener()(address);
    // Supplies a missing scheme, so a bare host name opens too.
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void SetAddressOpener(AddressOpener o) { opener() = std::move(o); }

void Beep() {
    if (beeper())
        beeper()();
    else
        QApplication::beep();
}

void SetBeeper(std::function<void()> b) { beeper() = std::move(b); }

}  // namespace platform
