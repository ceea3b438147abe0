#pragma once
// What the game asks of the system around it: web addresses, quitting and adverts.
// The window front end and the headless runner each provide one; the default records
// nothing and does nothing.
#include <string>

namespace engine {

class Platform {
public:
    virtual ~Platform() = default;
    virtual void OpenUrl(const std::string& /*url*/) {}
    virtual void Quit() {}
    // The ad service.
    virtual void AdInitialize() {}
    virtual void AdShowInterstitial() {}
    virtual void AdShowBanner() {}
    virtual void AdHideBanner() {}
};

} // namespace engine
