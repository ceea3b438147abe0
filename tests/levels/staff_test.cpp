// The staff room end to end: people walk or are carried to the viewer and are handled.
#include "play.hpp"

namespace {

TEST(StaffRoomPlay, WalkersAndTheCarriedOneAreHandledTheOneAtTheNoticeboardStays) {
    play::Played p = play::Run("StaffRoom.json");
    ASSERT_EQ(p.exitCode, 0) << p.error;
    const auto& log = p.report["log"];
    // Two lines for each person handled, in order: Ada, Bram, then Kit. The whole log must equal
    // this list, so a line for Noor, or a repeated one, would fail.
    const std::vector<std::string> want{
        "Handle by HR Manager: Tessa Quill", "Current Employee Name: Ada And Gender: FEMALE",
        "Handle by HR Manager: Tessa Quill", "Current Employee Name: Bram And Gender: MALE",
        "Handle by HR Manager: Tessa Quill", "Current Employee Name: Kit And Gender: OTHER"};
    EXPECT_EQ(log.get<std::vector<std::string>>(), want);
    EXPECT_TRUE(p.report["warnings"].empty()) << p.report["warnings"].dump();

    // Taken between the walkers' turn and Kit's: those already handled are gone from the scene,
    // while Kit is still in it.
    const auto& walked = p.report["snapshots"]["walked"]["objects"];
    EXPECT_FALSE(play::ObjectNamed(walked, "Ada"));
    EXPECT_FALSE(play::ObjectNamed(walked, "Bram"));
    EXPECT_TRUE(play::ObjectNamed(walked, "Kit")) << "Kit waits to be carried";

    const auto& objects = p.report["objects"];
    EXPECT_FALSE(play::ObjectNamed(objects, "Kit"));
    const play::Json* noor = play::ObjectNamed(objects, "Noor");
    const play::Json* board = play::ObjectNamed(objects, "Noticeboard");
    // ObjectNamed returns null for a missing object, so both pointers are asserted before they are
    // dereferenced below.
    ASSERT_TRUE(noor) << "touching the noticeboard hands nobody over";
    ASSERT_TRUE(board);
    // Only the x positions are compared, and they may differ by up to 0.1.
    EXPECT_NEAR((*noor)["position"][0].get<double>(), (*board)["position"][0].get<double>(), 0.1)
        << "Noor stands at the noticeboard";
}

} // namespace
