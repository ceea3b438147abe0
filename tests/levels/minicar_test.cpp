// The car mini-game end to end: a run from the paused start to the crash, and a fresh run.
#include <string>

#include "play.hpp"

namespace {

// A missing object and an object without a text field both give "(none)", so a lost label fails a
// comparison with a readable mismatch.
std::string TextAt(const play::Json& objects, const std::string& path) {
    const play::Json* o = play::Object(objects, path);
    return o && o->contains("text") ? (*o)["text"].get<std::string>() : "(none)";
}

// Counts the objects tagged "mini": each comparison adds 1 or 0. Every object in the list needs a
// tag, since indexing a const Json cannot add a missing key.
size_t Oncoming(const play::Json& objects) {
    size_t n = 0;
    for (const auto& o : objects) n += o["tag"] == "mini";
    return n;
}

// The score the crash left, read from the score text ("Score: N").
int FinalScore(const play::Json& report) {
    std::string text = TextAt(report["snapshots"]["crashed"]["objects"], "Canvas/ScoreText");
    const std::string prefix = "Score: ";
    // rfind from position 0 can match only at the very start, so this is a starts-with test. Any
    // other text, "(none)" included, gives -1, which the callers' check for a score above 0
    // rejects.
    if (text.rfind(prefix, 0) != 0) return -1;
    return std::stoi(text.substr(prefix.size()));
}

TEST(MiniCarPlay, ARunFromThePausedStartToTheCrashAndAFreshRun) {
    play::Played p = play::Run("MiniCar.json");
    ASSERT_EQ(p.exitCode, 0) << p.error;
    const play::Json& r = p.report;
    EXPECT_TRUE(r["warnings"].empty()) << r["warnings"].dump();

    const auto& paused = r["snapshots"]["paused"]["objects"];
    EXPECT_TRUE((*play::Object(paused, "Canvas/Overlay"))["active"].get<bool>());
    EXPECT_EQ(TextAt(paused, "Canvas/ScoreText"), "Score: 0");
    EXPECT_EQ(TextAt(paused, "Canvas/HighScoreText"), "Hight Score: 0");
    EXPECT_EQ(Oncoming(paused), 0u);

    const auto& dodged = r["snapshots"]["dodged"]["objects"];
    EXPECT_FALSE((*play::Object(dodged, "Canvas/Overlay"))["active"].get<bool>());
    EXPECT_GT((*play::Object(dodged, "PlayerCar"))["position"][0].get<double>(), 0.3) << "steered right";
    EXPECT_EQ(Oncoming(dodged), 1u);

    // The score must be above 0 for the later checks to mean anything: the best score already
    // reads 0 at the paused start.
    int score = FinalScore(r);
    ASSERT_GT(score, 0);
    const auto& crashed = r["snapshots"]["crashed"]["objects"];
    EXPECT_EQ(TextAt(crashed, "Canvas/HighScoreText"), "Hight Score: " + std::to_string(score));
    EXPECT_EQ(TextAt(crashed, "Canvas/Overlay/Message"), "Game Over!");
    EXPECT_TRUE((*play::Object(crashed, "Canvas/Overlay"))["active"].get<bool>());
    EXPECT_EQ(r["store"]["HightScore"], score);

    // The whole list is compared, so an extra, missing or reordered sound fails: a button click
    // (1), the crash (9), then another click.
    EXPECT_EQ(play::EffectIndices(r), (std::vector<int>{1, 9, 1}));
    // Stays -1 if no crash effect is found, so the comparison with the ad's time below then fails
    // too.
    double crashAt = -1;
    for (const auto& e : r["effects"]) {
        if (e["index"] != 9) continue;
        crashAt = e["time"].get<double>();
        EXPECT_EQ(e["op"], "PlayEffect");
        EXPECT_TRUE(e["played"].get<bool>()) << "the crash is heard";
    }
    // Stops the test here unless there is exactly one ad, because entry 0 is read next.
    ASSERT_EQ(r["ads"].size(), 1u);
    EXPECT_EQ(r["ads"][0]["call"], "ShowInterstitial");
    EXPECT_DOUBLE_EQ(r["ads"][0]["time"].get<double>(), crashAt) << "the interstitial comes with the crash";

    // Entry 0 is the first load and entry 1 the reload that gives the fresh run.
    ASSERT_EQ(r["scenes"].size(), 2u);
    EXPECT_EQ(r["scenes"][1]["name"], "MiniCar");
    // These are the objects at the end of the run, after the reload, not a snapshot taken on the
    // way.
    const auto& fresh = r["objects"];
    EXPECT_EQ(TextAt(fresh, "Canvas/ScoreText"), "Score: 0");
    EXPECT_EQ(TextAt(fresh, "Canvas/HighScoreText"), "Hight Score: " + std::to_string(score));
    EXPECT_EQ(TextAt(fresh, "Canvas/Overlay/Message"), "");
    EXPECT_EQ(Oncoming(fresh), 0u);
}

TEST(MiniCarPlay, TheBestScoreCarriesOverToTheNextRunOfTheProgram) {
    play::Played first = play::Run("MiniCar.json");
    ASSERT_EQ(first.exitCode, 0) << first.error;
    int best = FinalScore(first.report);
    ASSERT_GT(best, 0);
    // Passing the first run's folder makes Run reuse it instead of creating an empty one, so the
    // second run starts with the first one's store.
    play::Played second = play::Run("MiniCar.json", first.dataDir);
    ASSERT_EQ(second.exitCode, 0) << second.error;
    EXPECT_EQ(TextAt(second.report["snapshots"]["paused"]["objects"], "Canvas/HighScoreText"),
              "Hight Score: " + std::to_string(best));
    // The same seed plays the same run: an equal score leaves the best as it was.
    EXPECT_EQ(FinalScore(second.report), best);
    EXPECT_EQ(second.report["store"]["HightScore"], best);
}

} // namespace
