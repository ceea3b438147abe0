// The sound manager: effects by index, the two switches and the stored switches at start.
#include "shell/sound_manager.hpp"
#include "game_test_support.hpp"
#include "menus/menu_sound_start.hpp"

using namespace game_testing;
using Brimlow::SoundManager;

namespace {

// Drives the sound manager through engine audio sources and reads back two things: the state of
// those sources and the list of requests recorded in Effects(). MakeManager builds 19 effect
// sources plus one for music and wires them to the manager, while MakeImage supplies the button
// images whose sprites the switches change. Played filters the recorded requests by operation, so
// a refused request can be told from one that was never made. The switches are stored in the
// world's settings, so tests that need a stored value write it before the code that reads it runs.
constexpr int kEffects = 19;
constexpr double kClipSeconds = 0.5;

class SoundTest : public GameTest {
protected:
    SoundManager& MakeManager() {
        SoundManager* manager = nullptr;
        engine::SceneObject& sources = Make("Sources", [&](engine::SceneObject& o) {
            // Pointers are appended without clearing the list, so MakeManager is meant to run once
            // per test; after a second call the low indices would still point at the first set of
            // sources.
            for (int i = 0; i < kEffects; ++i) effects.push_back(o.AddComponent<engine::AudioSource>());
            music = o.AddComponent<engine::AudioSource>();
        });
        (void)sources;
        Make("SoundManager", [&](engine::SceneObject& o) {
            manager = o.AddComponent<SoundManager>();
            for (int i = 0; i < kEffects; ++i) {
                // Source i and clip i belong to the same effect, so both lists must grow together.
                manager->EffectsSource.push_back(Ref(effects[static_cast<size_t>(i)]));
                manager->audioClips.push_back({"sounds/effect" + std::to_string(i) + ".wav", kClipSeconds});
            }
            manager->MusicSource = Ref(music);
            manager->musicClip = {"sounds/music.wav", 120};
            // Order matters: in both sprite lists index 0 is the picture for on and index 1 the
            // picture for off.
            manager->musicBtnSprite = {{"art/music-on.svg"}, {"art/music-off.svg"}};
            manager->soundBtnSprite = {{"art/sound-on.svg"}, {"art/sound-off.svg"}};
        });
        return *manager;
    }
    engine::Image& MakeImage(const std::string& name, const std::string& sprite) {
        engine::Image* image = nullptr;
        Make(name, [&](engine::SceneObject& o) {
            image = o.AddComponent<engine::Image>();
            image->sprite = {sprite};
        });
        return *image;
    }
    // Keeps the order of the requests, so {true, false} means that the first one played and the
    // second was refused.
    std::vector<bool> Played(const std::string& op) {
        std::vector<bool> out;
        for (const auto& e : Effects())
            if (e["op"] == op) out.push_back(e["played"].get<bool>());
        return out;
    }

    std::vector<engine::AudioSource*> effects;
    engine::AudioSource* music = nullptr;
};

TEST_F(SoundTest, PlayEffectDoesNotRestartABusySource) {
    SoundManager& sound = MakeManager();
    Run(1);
    sound.PlayEffect(3);
    Run(1);
    // One frame after the first call the half-second clip is still sounding, so this request is
    // recorded but refused.
    sound.PlayEffect(3);
    EXPECT_EQ(Played("PlayEffect"), (std::vector<bool>{true, false}));
    EXPECT_EQ(effects[3]->SoundingOneShots(), 1u);
    // Once the clip has ended the effect plays again.
    RunFor(kClipSeconds + 0.05);
    sound.PlayEffect(3);
    EXPECT_EQ(Played("PlayEffect"), (std::vector<bool>{true, false, true}));
}

TEST_F(SoundTest, PlayEffectCompleteOverlapsAndDifferentIndicesBothSound) {
    SoundManager& sound = MakeManager();
    Run(1);
    sound.PlayEffectComplete(3);
    Run(1);
    // Unlike PlayEffect, this call does not give way to a busy source, so two shots sound together
    // on source 3.
    sound.PlayEffectComplete(3);
    EXPECT_EQ(effects[3]->SoundingOneShots(), 2u);
    sound.PlayEffect(7);
    sound.PlayEffect(8);
    EXPECT_TRUE(effects[7]->IsPlaying());
    EXPECT_TRUE(effects[8]->IsPlaying());
    // Two overlapping requests and two plain ones make four entries, and the last of them is for
    // index 8.
    ASSERT_EQ(Effects().size(), 4u);
    EXPECT_EQ(Effects()[3]["index"], 8);
}

TEST_F(SoundTest, IndexOutsideTheArraysPlaysNothing) {
    SoundManager& sound = MakeManager();
    Run(1);
    // Valid indices run from 0 to 18, so these values are just below the range, the first one past
    // it and one far beyond.
    for (int index : {-1, kEffects, 100}) {
        sound.PlayEffect(index);
        sound.PlayEffectComplete(index);
    }
    // A refused index still leaves an entry, one for each of the three calls.
    EXPECT_EQ(Played("PlayEffect"), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Played("PlayEffectComplete"), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(SoundTest, SilentEffectsStillSkipABusySource) {
    SoundManager& sound = MakeManager();
    engine::Image& soundImage = MakeImage("SoundBtn", "art/sound-on.svg");
    Run(1);
    sound.SoundSettingBtn_OnClick(&soundImage); // plays effect 0, then silences every source
    // Muting sets the volume to 0 but does not stop the clip, and no frame has run since the
    // click, so source 0 still counts as busy.
    sound.PlayEffect(0);
    EXPECT_EQ(Played("PlayEffect"), (std::vector<bool>{true, false}));
    EXPECT_EQ(effects[0]->volume, 0.0f);
}

// Each switch on a fresh install: the first press turns it off, the second back on.
struct SwitchCase {
    const char* name;
    const char* key;
    bool music;
};
// GoogleTest finds this overload through argument-dependent lookup and prints the name in failure
// messages instead of the raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// SoundTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second base.
class SwitchTest : public SoundTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, FreshInstallFirstPressTurnsOffSecondTurnsBackOn) {
    const SwitchCase& c = GetParam();
    SoundManager& sound = MakeManager();
    engine::Image& image = MakeImage("Switch", "art/authored.svg");
    Run(1);
    // The key must be absent to show that a missing value counts as on; otherwise the first press
    // could be turning the switch on.
    ASSERT_FALSE(world.Settings().HasKey(c.key));
    auto press = [&] {
        if (c.music)
            sound.MusicSettingBtn_OnClick(&image);
        else
            sound.SoundSettingBtn_OnClick(&image);
    };
    auto volumes = [&] {
        std::vector<float> v;
        if (c.music) {
            v.push_back(music->volume);
        } else {
            for (auto* s : effects) v.push_back(s->volume);
        }
        return v;
    };
    const auto& sprites = c.music ? sound.musicBtnSprite : sound.soundBtnSprite;
    // One volume for music or 19 for the effects, so a single source that missed the change fails
    // the comparison.
    size_t count = c.music ? 1 : effects.size();

    press();
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // here instead of passing by default.
    EXPECT_EQ(world.Settings().GetInt(c.key, 1), 0);
    EXPECT_EQ(image.sprite, sprites[1]);
    EXPECT_EQ(volumes(), std::vector<float>(count, 0.0f));
    if (!c.music) {
        EXPECT_EQ(music->volume, 1.0f); // music is the other switch's
    }

    press();
    EXPECT_EQ(world.Settings().GetInt(c.key, 0), 1);
    EXPECT_EQ(image.sprite, sprites[0]);
    EXPECT_EQ(volumes(), std::vector<float>(count, 1.0f));

    // Each press asks for the switch sound first.
    ASSERT_GE(Effects().size(), 1u);
    EXPECT_EQ(Effects()[0]["index"], 0);
    EXPECT_EQ(Effects()[0]["op"], "PlayEffect");
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchTest,
                         ::testing::Values(SwitchCase{"Music", "MusicOn", true}, SwitchCase{"Sound", "SoundOn", false}),
                         CaseName());

TEST_F(SoundTest, CheckOnStartAppliesTheStoredSwitches) {
    // Only the sound switch is stored; MusicOn stays unset and must be read as on.
    world.Settings().SetInt("SoundOn", 0);
    SoundManager& sound = MakeManager();
    engine::Image& soundImage = MakeImage("SoundBtn", "art/authored.svg");
    engine::Image& musicImage = MakeImage("MusicBtn", "art/authored.svg");
    Run(1);
    sound.CheckOnStart(&soundImage, &musicImage);
    EXPECT_EQ(soundImage.sprite, sound.soundBtnSprite[1]);
    EXPECT_EQ(musicImage.sprite, sound.musicBtnSprite[0]);
    for (auto* s : effects) EXPECT_EQ(s->volume, 0.0f);
    EXPECT_EQ(music->volume, 1.0f);
}

TEST_F(SoundTest, PlayMusicWithoutAClipStartsNothing) {
    SoundManager& sound = MakeManager();
    sound.musicClip = {};
    Run(1);
    sound.PlayMusic();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(Played("PlayMusic"), std::vector<bool>{false});
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(SoundTest, MenuStartsTheMusicOnceAndKeepsASwitchedOffSoundOff) {
    world.Settings().SetInt("MusicOn", 0);
    world.Settings().SetInt("SoundOn", 0);
    SoundManager& sound = MakeManager();
    engine::Image& soundImage = MakeImage("SoundBtn", "art/authored.svg");
    engine::Image& musicImage = MakeImage("MusicBtn", "art/authored.svg");
    auto menu = [&] {
        // Each call adds a new object beside the earlier one, so the second call is a second start
        // against the same manager.
        Make("MenuSound", [&](engine::SceneObject& o) {
            auto* start = o.AddComponent<Brimlow::MenuSoundStart>();
            start->soundBtnImage = Ref(&soundImage);
            start->musicBtnImage = Ref(&musicImage);
        });
        Run(1);
    };
    menu();
    EXPECT_EQ(soundImage.sprite, sound.soundBtnSprite[1]);
    EXPECT_EQ(musicImage.sprite, sound.musicBtnSprite[1]);
    EXPECT_EQ(music->volume, 0.0f);
    EXPECT_EQ(effects[5]->volume, 0.0f);
    EXPECT_TRUE(music->IsPlaying()); // silent, but running: switching on lets it be heard
    EXPECT_EQ(music->clip, sound.musicClip);

    // Two seconds is well inside the 120-second music clip, so the music is still playing when the
    // menu starts again.
    RunFor(2);
    menu(); // back in the menu
    int musicStarts = 0;
    // The comparison gives 0 or 1, which is added to the count. Refused requests would be counted
    // too, so the second menu must not even ask for the music.
    for (const auto& e : Effects()) musicStarts += e["op"] == "PlayMusic";
    EXPECT_EQ(musicStarts, 1);
}

} // namespace
