#pragma once
// Every key the game keeps in the settings store, with the default each reader passes.
// A fresh install has none of them; the defaults make it play as new.
namespace Brimlow::Keys {

inline constexpr const char* kCoins = "Coins";                 // coins earned, default 0
inline constexpr const char* kLevel = "Level";                 // open level buttons, default 1
inline constexpr const char* kAccept = "accept";               // privacy policy accepted (not 0), default 0
inline constexpr const char* kMusicOn = "MusicOn";             // 1 on, 0 off, default 1
inline constexpr const char* kSoundOn = "SoundOn";             // 1 on, 0 off, default 1
inline constexpr const char* kHightScore = "HightScore";       // best car score, default 0
inline constexpr const char* kCurrentPlayer = "CurrentPlayer"; // last carousel index, never read
inline constexpr const char* kLayer = "Layer";                 // next pizza topping order, default 6
inline constexpr const char* kCount = "count";                 // level 2 deliveries, default 0
// Not 0: the local ad service shows no cards or banners (a parent's switch in the
// per-user store). Every call is still recorded.
inline constexpr const char* kAdsOff = "AdsOff";

} // namespace Brimlow::Keys
