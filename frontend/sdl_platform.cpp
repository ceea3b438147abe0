/*
 * Passes an address to the opener only once its form has been checked. A refused address and a
 * failed opening both end as a warning in the log, and the caller gets no result.
 */
#include "sdl_platform.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace frontend {

SdlPlatform::SdlPlatform(engine::Log& log, Opener open) : log_(log), open_(std::move(open)) {
    if (!open_) open_ = [](const char* url) { return SDL_OpenURL(url); };
}

bool SdlPlatform::IsWebAddress(const std::string& url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t scheme = 0;
    for (const char* s : {"https://", "http://", "mailto:"})
        if (lower.rfind(s, 0) == 0) scheme = std::char_traits<char>::length(s);
    bool plain = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; });
    return scheme > 0 && url.size() > scheme && plain;
}

void SdlPlatform::OpenUrl(const std::string& url) {
    if (!IsWebAddress(url)) {
        log_.Warn("not opening \"" + url + "\": only web and mail addresses are handed to the system");
        return;
    }
    if (open_(url.c_str()) != 0) log_.Warn("cannot open \"" + url + "\" (" + SDL_GetError() + ")");
}

} // namespace frontend
