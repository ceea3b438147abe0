// The main menu and the level selection played end to end from their playthrough scripts:
// a fresh install with its privacy note, a second run on the same data, the exit question,
// the sound switches across a restart, the web pages, the locks and the carousel, and the
// way into the first level behind the loading panel.
#include <algorithm>
#include <fstream>

#include "play.hpp"

namespace {

using play::Json;

// One frame at 60 per second, in seconds. The timing checks below state their tolerance in these,
// for example 2 * kFrame, about 0.033 s.
constexpr double kFrame = 1.0 / 60;

// A snapshot of the run; a failure (and an empty one) if the run did not take it.
const Json& SnapEntry(const play::Played& r, const std::string& name) {
    // Static, because a reference to it is returned. It needs both keys: Snap and SnapTime read
    // "objects" and "time" with the const operator[], which must not be given a missing key.
    static const Json kNone = {{"objects", Json::array()}, {"time", -1.0}};
    auto snaps = r.report.find("snapshots");
    if (snaps == r.report.end() || !snaps->contains(name)) {
        ADD_FAILURE() << "no snapshot \"" << name << "\"";
        return kNone;
    }
    return (*snaps)[name];
}
// The reference points into the report held by r, so r has to outlive every use of it.
const Json& Snap(const play::Played& r, const std::string& name) { return SnapEntry(r, name)["objects"]; }
double SnapTime(const play::Played& r, const std::string& name) { return SnapEntry(r, name)["time"].get<double>(); }

// The object at `path` in a list of objects; a failure (and an empty object) if it is missing.
const Json& At(const Json& objects, const std::string& path) {
    // An empty object and not null, because value() throws on anything that is not an object. With
    // this the accessors below fall back to their defaults.
    static const Json kMissing = Json::object();
    if (const Json* o = play::Object(objects, path)) return *o;
    ADD_FAILURE() << "no object \"" << path << "\"";
    return kMissing;
}

// A missing object reads as inactive, but At has already recorded a failure.
// EXPECT_FALSE(Active(...)) therefore cannot pass unnoticed on a mistyped path.
bool Active(const Json& objects, const std::string& path) { return At(objects, path).value("active", false); }
// Takes the x scale alone as the size of the object; y is not checked. An object without a scale
// reads as 0.
float ScaleX(const Json& objects, const std::string& path) {
    return At(objects, path).value("scale", Json::array({0})).at(0).get<float>();
}
std::string Text(const Json& objects, const std::string& path) { return At(objects, path).value("text", ""); }
// The default lies far outside the screen, so a missing position cannot match a mark by chance.
Json Position(const Json& objects, const std::string& path) {
    return At(objects, path).value("position", Json::array({-1e6, -1e6, 0}));
}
// The default of -1 is below any real fill, so a missing bar fails the check for more than 0.
float Fill(const Json& objects, const std::string& path) { return At(objects, path).value("fill", -1.0f); }
// Two steps with defaults: an object without an image gives an empty object first and then an
// empty name.
std::string Sprite(const Json& objects, const std::string& path) {
    return At(objects, path).value("image", Json::object()).value("sprite", "");
}

// Keeps the calls in the order they were made, so a test can compare the whole sequence and notice
// an extra call as well as a missing one.
std::vector<std::string> AdCalls(const Json& report) {
    std::vector<std::string> out;
    for (const auto& a : report["ads"]) out.push_back(a["call"].get<std::string>());
    return out;
}

// Gives the time of the first call with that name; later ones are ignored. If there is none, the
// test fails and the time is -1.
double AdTime(const Json& report, const std::string& call) {
    for (const auto& a : report["ads"])
        if (a["call"] == call) return a["time"].get<double>();
    ADD_FAILURE() << "no ad call " << call;
    return -1;
}

// The effect indices asked for with PlayEffect, in order.
std::vector<int> ButtonSounds(const Json& report) {
    std::vector<int> out;
    // The report also holds other operations, such as PlayMusic and PlayEffectComplete, which are
    // skipped here.
    for (const auto& e : report["effects"])
        if (e["op"] == "PlayEffect") out.push_back(e["index"].get<int>());
    return out;
}

std::vector<std::string> SceneNames(const Json& report) {
    std::vector<std::string> out;
    for (const auto& s : report["scenes"]) out.push_back(s["name"].get<std::string>());
    return out;
}

void ExpectNoWarnings(const play::Played& r) { EXPECT_EQ(r.report.value("warnings", Json::array()), Json::array()); }

// A prefix, not a full path: the tile number is appended, so tile 4 is at ".../Content/Level4".
const std::string kTiles = "Interface/Carousel/Content/Level";
const std::string kLoading = "Interface/LoadingPanel";
const std::string kCoins = "Interface/CoinsCorner/Coins/Number";

// Which of the ten tiles show their lock.
std::vector<bool> Locks(const Json& objects) {
    std::vector<bool> out;
    // Tiles are numbered from 1 while the result starts at 0, so the lock of tile n ends up at
    // index n - 1, the same layout FirstOpen builds. A lock without an image reads as not shown.
    for (int n = 1; n <= 10; ++n)
        out.push_back(
            At(objects, kTiles + std::to_string(n) + "/Lock").value("image", Json::object()).value("enabled", false));
    return out;
}

// Builds the expected locks for a number of open tiles: 4 gives four times false and then six
// times true. Numbers above 10 stop at the last tile, so 25 gives the same as 10.
std::vector<bool> FirstOpen(int open) {
    std::vector<bool> locks(10, true);
    for (int i = 0; i < open && i < 10; ++i) locks[static_cast<size_t>(i)] = false;
    return locks;
}

TEST(MainMenu, FreshInstallShowsThePolicyNoteAndTheTickAcceptsItWithTheBanner) {
    play::Played r = play::Run("MainMenuFirstRun.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    const Json& start = Snap(r, "start");
    EXPECT_EQ(Text(start, kCoins), "0");
    EXPECT_TRUE(Active(start, "Interface/PolicyPanel"));
    EXPECT_FALSE(Active(start, "Interface/ExitPanel"));
    EXPECT_FALSE(Active(start, kLoading));
    // The dialog is at its full size of 1.7 in the "policy" snapshot and has to be back at 0 once
    // the note is accepted.
    EXPECT_FLOAT_EQ(ScaleX(Snap(r, "policy"), "Interface/PolicyPanel/Dialog"), 1.7f);
    // The note is typed in: by the time the pieces have landed it is all there, laid out whole.
    std::string note = Text(Snap(r, "landed"), "Interface/PolicyPanel/Dialog/PolicyText");
    EXPECT_NE(note.find("For parents"), std::string::npos) << note;
    EXPECT_NE(note.find("sends nothing anywhere"), std::string::npos) << note;

    const Json& accepted = Snap(r, "accepted");
    EXPECT_FALSE(Active(accepted, "Interface/PolicyPanel"));
    EXPECT_FLOAT_EQ(ScaleX(accepted, "Interface/PolicyPanel/Dialog"), 0.0f);
    EXPECT_TRUE(Active(accepted, "AdService/AdBanner"));
    EXPECT_EQ(r.report["store"]["accept"], 1);
    // Compares the full list, so neither a second banner nor an advert on the way to level one may
    // appear. It is fatal because the time checks below look for ShowBanner.
    ASSERT_EQ(AdCalls(r.report), (std::vector<std::string>{"Initialize", "ShowBanner"}));
    // The two bounds tie the banner to the tick: it has to come after the pieces have landed and
    // no later than the "accepted" snapshot. A banner shown at start would fail the first.
    EXPECT_GT(AdTime(r.report, "ShowBanner"), SnapTime(r, "landed"));
    EXPECT_LE(AdTime(r.report, "ShowBanner"), SnapTime(r, "accepted"));
}

TEST(MainMenu, PiecesFlyToTheirMarksAndThePlayButtonPulses) {
    play::Played r = play::Run("MainMenuFirstRun.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    const Json& start = Snap(r, "start");
    const Json& landed = Snap(r, "landed");
    for (std::string piece : {"Title", "MiniCarButton", "SoundButton", "MusicButton", "RateButton", "PlayButton"}) {
        // The marks are named without the word Button. "MiniCarButton" has 13 letters, less 6
        // leaves "MiniCar", and its mark is "MiniCarMark". "Title" has no such ending and is used
        // whole.
        std::string name = piece.ends_with("Button") ? piece.substr(0, piece.size() - 6) : piece;
        Json mark = Position(landed, "Interface/Marks/" + name + "Mark");
        Json from = Position(start, "Interface/" + piece);
        Json at = Position(landed, "Interface/" + piece);
        // Off the screen at first, on its mark at the end.
        bool offScreen = from[0].get<float>() < 0 || from[0].get<float>() > 1280 || from[1].get<float>() < 0 ||
                         from[1].get<float>() > 720;
        EXPECT_TRUE(offScreen) << piece << " starts at " << from.dump();
        EXPECT_NEAR(at[0].get<float>(), mark[0].get<float>(), 0.5f) << piece;
        EXPECT_NEAR(at[1].get<float>(), mark[1].get<float>(), 0.5f) << piece;
    }
    // Samples the pulse at two moments. One sample could be a button resting at a wrong size, so
    // the two must also differ.
    float a = ScaleX(landed, "Interface/PlayButton"), b = ScaleX(Snap(r, "pulse"), "Interface/PlayButton");
    for (float s : {a, b}) {
        // The pulse runs between about 0.8 and 1. The upper limit of 0.999 also rules out a button
        // that simply stays at its normal size of 1.
        EXPECT_GE(s, 0.799f);
        EXPECT_LT(s, 0.999f);
    }
    EXPECT_NE(a, b);
    EXPECT_FLOAT_EQ(ScaleX(landed, "Interface/MiniCarButton"), 1.0f); // only the play button pulses
}

TEST(MainMenu, PlayLeadsThroughTheLevelSelectionIntoLevelOneBehindTheLoadingPanel) {
    play::Played r = play::Run("MainMenuFirstRun.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    EXPECT_TRUE(Active(Snap(r, "leaving"), kLoading));
    // Fatal, because the next lines read the second entry. The first is the main menu, where the
    // run starts.
    ASSERT_GE(r.report["scenes"].size(), 2u);
    EXPECT_EQ(r.report["scenes"][1]["name"], "LevelSelection");
    // The loading panel stays up for three seconds before the next scene. Two frames of tolerance
    // allow for the snapshot and the load each falling on a frame boundary.
    EXPECT_NEAR(r.report["scenes"][1]["time"].get<double>() - SnapTime(r, "leaving"), 3.0, 2 * kFrame);

    const Json& selection = Snap(r, "selection");
    EXPECT_EQ(Text(selection, kCoins), "0");
    EXPECT_EQ(Locks(selection), FirstOpen(1)); // a fresh install: only the first level
    EXPECT_FALSE(Active(selection, kLoading));
    EXPECT_TRUE(Active(selection, "AdService/AdBanner")); // the banner stays on the way in

    EXPECT_TRUE(Active(Snap(r, "level-tapped"), kLoading));
    // The chosen level is stored counting from 0, so level one is 0. In the carousel test below
    // the fourth tile stores 3.
    EXPECT_EQ(r.report["store"]["CurrentPlayer"], 0);
    // The bar fills while the panel is up, and Level1 is not loaded before the 3 seconds.
    float fill = Fill(Snap(r, "level-loading"), kLoading + "/Bar/Fill");
    EXPECT_GT(fill, 0.0f);
    EXPECT_LT(fill, 1.0f);
    // The script ends while the panel is still filling, so Level1 must not be in the list yet.
    EXPECT_EQ(SceneNames(r.report), (std::vector<std::string>{"MainMenu", "LevelSelection"}));

    // The last part needs the scene of level one. Without that file the test ends here, with the
    // checks above still counted.
    if (!std::filesystem::exists(play::AssetsDir() / "scenes" / "Level1.json")) return;
    std::ifstream in(play::PlaythroughsDir() / "MainMenuFirstRun.json");
    Json script = Json::parse(in);
    // Plays the same script once more with two seconds added at its end, enough for the load to
    // finish. The rest of the script is unchanged, so the "level-tapped" snapshot marks the same
    // moment as before.
    script["steps"].push_back({{"wait", 2.0}});
    play::Played on = play::RunInline(script);
    ASSERT_EQ(on.exitCode, 0) << on.error;
    ASSERT_EQ(SceneNames(on.report), (std::vector<std::string>{"MainMenu", "LevelSelection", "Level1"}));
    EXPECT_NEAR(on.report["scenes"][2]["time"].get<double>() - SnapTime(on, "level-tapped"), 3.0, 2 * kFrame);
    std::filesystem::remove_all(on.dataDir);
}

TEST(MainMenu, ASecondRunOnTheSameDataStartsWithoutTheNoteOrBanner) {
    play::Played first = play::Run("MainMenuFirstRun.json");
    ASSERT_EQ(first.exitCode, 0) << first.error;
    ExpectNoWarnings(first);
    // Uses the data directory of the first run, where "accept" was stored as 1. This is what keeps
    // the note away.
    play::Played second = play::Run("MainMenuSecondRun.json", first.dataDir);
    ASSERT_EQ(second.exitCode, 0) << second.error;
    ExpectNoWarnings(second);
    const Json& start = Snap(second, "start");
    EXPECT_FALSE(Active(start, "Interface/PolicyPanel"));
    EXPECT_FLOAT_EQ(ScaleX(start, "Interface/PolicyPanel/Dialog"), 0.0f);
    // The banner came with the tick on the first run; with no note to accept, the second run only
    // initializes the adverts.
    EXPECT_EQ(AdCalls(second.report), std::vector<std::string>{"Initialize"});
    EXPECT_EQ(second.report["store"]["accept"], 1);
    // Both runs share this directory, so it can be removed only after the second has finished.
    std::filesystem::remove_all(first.dataDir);
}

TEST(MainMenu, EscapeOpensAndClosesTheExitQuestionWithAnAdvertEachTimeAndTheTickQuits) {
    play::Played r = play::Run("MainMenuExit.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& open = Snap(r, "open");
    EXPECT_TRUE(Active(open, "Interface/ExitPanel"));
    EXPECT_FLOAT_EQ(ScaleX(open, "Interface/ExitPanel/Dialog"), 1.75f);
    EXPECT_TRUE(Active(open, "AdService/AdInterstitial"));
    const Json& closed = Snap(r, "closed");
    EXPECT_FALSE(Active(closed, "Interface/ExitPanel"));
    EXPECT_FLOAT_EQ(ScaleX(closed, "Interface/ExitPanel/Dialog"), 0.0f);
    EXPECT_TRUE(Active(Snap(r, "asked"), "Interface/ExitPanel")); // the exit button opens it too

    // Three interstitials: for Escape opening the question, Escape closing it, and the exit button
    // opening it again. The tick that quits adds none.
    ASSERT_EQ(AdCalls(r.report),
              (std::vector<std::string>{"Initialize", "ShowInterstitial", "ShowInterstitial", "ShowInterstitial"}));
    const Json& ads = r.report["ads"];
    // Entry 0 is Initialize, so entry 1 is the first interstitial and must come by the "open"
    // snapshot. Entry 2 falls between "open" and "closed", which ties it to the closing.
    EXPECT_LE(ads[1]["time"].get<double>(), SnapTime(r, "open"));
    EXPECT_GT(ads[2]["time"].get<double>(), SnapTime(r, "open"));
    EXPECT_LE(ads[2]["time"].get<double>(), SnapTime(r, "closed"));
    // Escape, Escape, the exit button and the tick each sound the button.
    EXPECT_EQ(ButtonSounds(r.report), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(r.report["quit"].get<bool>());
}

TEST(MainMenu, SwitchedOffSoundAndMusicStayOffAfterARestart) {
    play::Played r = play::Run("MainMenuSwitches.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    EXPECT_EQ(r.report["store"]["SoundOn"], 0);
    EXPECT_EQ(r.report["store"]["MusicOn"], 0);
    // Each switch sounds effect 0, unlike the other menu buttons, which sound 1.
    EXPECT_EQ(ButtonSounds(r.report), (std::vector<int>{0, 0}));
    EXPECT_EQ(Sprite(r.report["objects"], "Interface/SoundButton"), "art/ui/button-speaker-off.svg");
    EXPECT_EQ(Sprite(r.report["objects"], "Interface/MusicButton"), "art/ui/button-note-off.svg");

    // Another script on the same data acts as the restart. It does not touch the switches, so the
    // sprites at its start can only come from the stored values.
    play::Played again = play::Run("MainMenuSecondRun.json", r.dataDir);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    ExpectNoWarnings(again);
    const Json& start = Snap(again, "start");
    EXPECT_EQ(Sprite(start, "Interface/SoundButton"), "art/ui/button-speaker-off.svg");
    EXPECT_EQ(Sprite(start, "Interface/MusicButton"), "art/ui/button-note-off.svg");
    EXPECT_EQ(again.report["store"]["SoundOn"], 0);
    EXPECT_EQ(again.report["store"]["MusicOn"], 0);
    std::filesystem::remove_all(r.dataDir);
}

TEST(MainMenu, RateAndPrivacyButtonsOpenOurOwnHttpsPages) {
    play::Played r = play::Run("MainMenuPages.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    // The order matters here: the store page is opened first and the privacy page second.
    EXPECT_EQ(r.report["urls"],
              Json::array({"https://brimlow-kitchen.example/store", "https://brimlow-kitchen.example/privacy"}));
    EXPECT_TRUE(Active(Snap(r, "policy"), "Interface/PolicyPanel"));
    EXPECT_FALSE(Active(Snap(r, "closed"), "Interface/PolicyPanel"));
    // The banner is shown in this run too, where the policy panel is opened and closed again.
    EXPECT_EQ(AdCalls(r.report), (std::vector<std::string>{"Initialize", "ShowBanner"}));
}

// The tiles past the stored "Level" are locked, and a locked one cannot be chosen.
struct LockCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    std::string name;
    Json store;
    // How many tiles should be open, counted from the first. It can differ from the stored level,
    // as when 25 is stored and 10 tiles exist.
    int open;
};

class LevelLocks : public ::testing::TestWithParam<LockCase> {};

TEST_P(LevelLocks, TilesPastTheStoredLevelAreLocked) {
    const LockCase& c = GetParam();
    play::Played r = play::RunInline({{"scene", "LevelSelection"}, {"store", c.store}, {"steps", {{{"frames", 2}}}}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    EXPECT_EQ(Locks(r.report["objects"]), FirstOpen(c.open));
    // With all ten open there is no locked tile left to try. Otherwise the first locked one
    // follows the last open one: 4 open gives "Level5".
    if (c.open < 10) {
        // A locked tile refuses the click the runner's button step makes.
        std::string locked = "Level" + std::to_string(c.open + 1);
        play::Played click = play::RunInline(
            {{"scene", "LevelSelection"}, {"store", c.store}, {"steps", {{{"frames", 2}}, {{"button", locked}}}}});
        // This run is meant to fail. The message is checked as well, so that a failure for some
        // other reason, such as a wrong button name, does not pass.
        EXPECT_EQ(click.exitCode, 1);
        EXPECT_NE(click.error.find("not interactable"), std::string::npos) << click.error;
        std::filesystem::remove_all(click.dataDir);
    }
    std::filesystem::remove_all(r.dataDir);
}

// Covers both ends of the range: an empty store still opens the first tile, and a level past the
// last opens ten and no more. The nested braces around "Level" build an object with one key.
INSTANTIATE_TEST_SUITE_P(Selection, LevelLocks,
                         ::testing::Values(LockCase{"FreshInstall", Json::object(), 1},
                                           LockCase{"FourOpen", {{"Level", 4}}, 4},
                                           LockCase{"NineOpen", {{"Level", 9}}, 9},
                                           LockCase{"AllOpen", {{"Level", 10}}, 10},
                                           LockCase{"PastTheLast", {{"Level", 25}}, 10}),
                         [](const auto& c) { return c.param.name; });

TEST(LevelSelection, TheCarouselSnapsALockedTapDoesNothingAndAnOpenTileLoads) {
    play::Played r = play::Run("LevelSelectionLocks.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    EXPECT_EQ(Text(Snap(r, "start"), kCoins), "321");
    EXPECT_EQ(Locks(Snap(r, "start")), FirstOpen(4));

    // After the fling the fourth tile rests on the centre mark, enlarged; the others shrink.
    const Json& settled = Snap(r, "settled");
    for (int n = 1; n <= 10; ++n) {
        std::string tile = kTiles + std::to_string(n);
        float x = Position(settled, tile)[0];
        if (n == 4) {
            // 640 is the middle of the 1280 wide screen. The carousel has to come to rest there by
            // itself, within 2 units.
            EXPECT_NEAR(x, 640.0f, 2.0f);
            // The gap between more than 1.19 here and less than 0.91 for the others leaves no
            // doubt which tile is selected.
            EXPECT_GT(ScaleX(settled, tile), 1.19f);
        } else {
            EXPECT_LT(ScaleX(settled, tile), 0.91f) << tile;
        }
    }

    // The tap on a locked tile must not bring up the loading panel, while the later tap on an open
    // one does.
    EXPECT_FALSE(Active(Snap(r, "locked-tap"), kLoading));
    EXPECT_TRUE(Active(Snap(r, "loading"), kLoading));
    EXPECT_EQ(ButtonSounds(r.report), std::vector<int>{1}); // the loading routine's, for the open tile only
    EXPECT_EQ(r.report["store"]["CurrentPlayer"], 3);
    EXPECT_TRUE(AdCalls(r.report).empty()); // a level leaves the banner alone
}

// The car game from either menu: behind the loading panel; only the level selection hides
// the banner, and at once.
struct CarCase {
    std::string name;
    std::string script;
    // True if the way to the car game should take the banner down. The test expects both an
    // inactive banner object and a HideBanner call, or neither.
    bool hidesBanner;
};

class CarGameButton : public ::testing::TestWithParam<CarCase> {};

TEST_P(CarGameButton, LoadsTheCarGameBehindThePanel) {
    const CarCase& c = GetParam();
    play::Played r = play::Run(c.script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    const Json& car = Snap(r, "car");
    EXPECT_TRUE(Active(car, kLoading));
    // The "car" snapshot is taken with the loading panel just up, so the banner must already be
    // gone here and not first when the new scene loads.
    EXPECT_EQ(Active(car, "AdService/AdBanner"), !c.hidesBanner);
    std::vector<std::string> calls = AdCalls(r.report);
    // Fatal, because taking the first two calls from a shorter list would run past its end.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
              (std::vector<std::string>{"Initialize", "ShowBanner"}));
    bool hidden = std::find(calls.begin(), calls.end(), "HideBanner") != calls.end();
    EXPECT_EQ(hidden, c.hidesBanner);
    if (hidden) {
        EXPECT_LE(AdTime(r.report, "HideBanner"), SnapTime(r, "car"));
        // Gives "at once" a number: the call must lie less than three frames, 0.05 s, before the
        // snapshot.
        EXPECT_GT(AdTime(r.report, "HideBanner"), SnapTime(r, "car") - 3 * kFrame);
    }
    std::vector<std::string> scenes = SceneNames(r.report);
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back(), "MiniCar");
    // Reads the last scene because the number of scenes before it depends on the script. The three
    // seconds are counted from the snapshot with the panel up.
    EXPECT_NEAR(r.report["scenes"].back()["time"].get<double>() - SnapTime(r, "car"), 3.0, 2 * kFrame);
}

// The same test body runs for both menus; only the script and the expected fate of the banner
// differ.
INSTANTIATE_TEST_SUITE_P(Menus, CarGameButton,
                         ::testing::Values(CarCase{"FromTheMainMenu", "MainMenuCarGame.json", false},
                                           CarCase{"FromTheLevelSelection", "LevelSelectionCarGame.json", true}),
                         [](const auto& c) { return c.param.name; });

TEST(LevelSelection, BackToTheMainMenuKeepsOneSetOfServices) {
    play::Played r = play::Run("LevelSelectionBack.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ExpectNoWarnings(r);
    EXPECT_TRUE(Active(Snap(r, "leaving"), kLoading));
    EXPECT_EQ(SceneNames(r.report), (std::vector<std::string>{"MainMenu", "LevelSelection", "MainMenu"}));
    // The main menu is loaded twice in this run and brings its own copies of these objects each
    // time. Each comparison adds 0 or 1, so a leftover copy would show as 2. Whole paths are
    // compared, so children do not count.
    int services = 0, menus = 0, adServices = 0;
    for (const auto& o : r.report["objects"]) {
        services += o["path"] == "Services";
        menus += o["path"] == "Menu";
        adServices += o["path"] == "AdService";
    }
    EXPECT_EQ(services, 1); // the menu's own copy removed itself
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(adServices, 1);
    int musicStarts = 0;
    // Counts only music that really started: a PlayMusic entry whose "played" is not true adds
    // nothing.
    for (const auto& e : r.report["effects"]) musicStarts += e["op"] == "PlayMusic" && e["played"] == true;
    EXPECT_EQ(musicStarts, 1); // the music goes on across the scenes, started once
    // The note was accepted earlier in the run, so coming back to the menu must not open it again.
    EXPECT_FALSE(Active(r.report["objects"], "Interface/PolicyPanel"));
}

} // namespace
