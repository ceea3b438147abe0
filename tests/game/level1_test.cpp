// Level 1, the supermarket checkout: scanning, the display and its total, the rise and
// the spread onto the tray, dragging with its limit before the pan, the tray's count with
// the camera pan and the counter objects, the cash and the completion.
#include <set>

#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "game_test_support.hpp"
#include "levels/scene_1/checkout_glide.hpp"
#include "levels/scene_1/drag_handler.hpp"
#include "levels/scene_1/game_manager.hpp"
#include "levels/scene_1/inventory_handler.hpp"
#include "levels/scene_1/item.hpp"
#include "levels/scene_1/move_tray.hpp"
#include "levels/scene_1/pay_cash.hpp"
#include "shell/hint_components.hpp"
#include "shell/sound_manager.hpp"

using namespace game_testing;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Compares axis by axis, each within eps, so a wide eps loosens all three. Callers that widen it
// for one axis check the others separately.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Handles to one product's object and components. MakeProduct fills them in; they are plain
// pointers that nothing here deletes, valid only as long as the object itself exists.
struct Product {
    SceneObject* object = nullptr;
    Brimlow::Item* item = nullptr;
    Brimlow::Scene_1::DragHandler* drag = nullptr;
    Brimlow::ObjectsScalePingPong* pulse = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
};

// A small checkout: a scanner up top, the tray to the right, products in a row on the
// left, the display, the cash, the counter objects far off and the level controller.
class CheckoutTest : public GameTest {
protected:
    static constexpr Vec3 kCameraStart{0, 1, -10};
    static constexpr Vec3 kScannerAt{0, 3, 0};
    static constexpr Vec3 kTrayAt{6, 0, 0};
    // A world position although Rest is a child of the tray: the settling test compares a
    // product's own Position() with this value plus a spread on x.
    static constexpr Vec3 kRestAt{6, 0.5f, 0.25f};
    static constexpr Vec3 kRiseAt{3, 6, 0};
    static constexpr Vec3 kCashStart{-4, -4, 0};
    static constexpr Vec3 kCashTarget{-1, -2, 0};
    static constexpr Vec3 kCounterAt{20, 1, 0};

    // Builds the shop in dependency order: the hands, the Rest and Rise points and the text fields
    // come before whatever stores references to them. With withInventory false the display, the
    // cash handler and the level controller are left out, and the rest of the shop stays the same.
    explicit CheckoutTest(bool withInventory = true) {
        Make("Sound", [](SceneObject& o) { o.AddComponent<Brimlow::SoundManager>(); });
        Make("Main Camera", [&](SceneObject& o) {
            o.SetTag("MainCamera");
            o.SetPosition(kCameraStart);
            camera = o.AddComponent<engine::Camera>();
        });
        pointerView = camera;
        pointerAfter = PointerAfter::Keep;
        scanner = &Make("scanner", [&](SceneObject& o) {
            o.SetPosition(kScannerAt);
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({2, 2});
        });
        // Four plain children go in ahead of the light, which makes the light the scanner's fifth
        // child, index 4. Changing their number moves the light to another index.
        for (int i = 0; i < 4; ++i) Make("Part" + std::to_string(i), {}, scanner);
        // The light's sprite starts switched off, so a test that finds it enabled knows that a
        // scan did it.
        light = &Make(
            "Light", [&](SceneObject& o) { o.AddComponent<engine::SpriteRenderer>()->SetEnabled(false); }, scanner);
        tray = &Make("tray", [&](SceneObject& o) {
            o.SetPosition(kTrayAt);
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({2, 2});
            moveTray = o.AddComponent<Brimlow::MoveTray>();
            moveTray->mainCamera = Ref(camera);
        });
        rest = &Make(
            "Rest", [&](SceneObject& o) { o.SetPosition(kRestAt); }, tray);
        rise = &Make("Rise", [&](SceneObject& o) { o.SetPosition(kRiseAt); });
        counter = &Make("CounterPos", [&](SceneObject& o) { o.SetPosition(kCounterAt); });
        // The bags start at y = -30 with depths 1, 2, 3 and 4. The odd height shows which bags
        // were placed later, and the distinct depths show that placing leaves z alone.
        for (int i = 0; i < 4; ++i) {
            bags.push_back(&Make("Bag" + std::to_string(i), [&](SceneObject& o) {
                o.SetPosition({0, -30, 1.0f + static_cast<float>(i)});
            }));
            moveTray->itemsToMove.push_back(bags.back()->Ref());
        }
        moveTray->itemCounterPos = counter->Ref();
        handStart = &Make("HandStart", [](SceneObject& o) { o.AddComponent<engine::SpriteRenderer>(); });
        handScanner = &Make("HandScanner", [](SceneObject& o) { o.AddComponent<engine::SpriteRenderer>(); });
        cash = &Make("Cash", [&](SceneObject& o) { o.SetPosition(kCashStart); });
        cashTarget = &Make("CashTarget", [&](SceneObject& o) { o.SetPosition(kCashTarget); });
        Make("ProductText", [&](SceneObject& o) { productText = o.AddComponent<engine::Text>(); });
        Make("TotalText", [&](SceneObject& o) { totalText = o.AddComponent<engine::Text>(); });
        Make("Picture", [&](SceneObject& o) { picture = o.AddComponent<engine::SpriteRenderer>(); });
        if (withInventory) MakeCheckout();
        // The prices give running totals of 3, 8, 10 and 14 in this order, and the tests spell
        // those totals out. The products stand at x = -6, -4.5, -3 and -1.5.
        const char* names[] = {"Apple", "Bread", "Cheese", "Milk"};
        const int prices[] = {3, 5, 2, 4};
        for (int i = 0; i < 4; ++i)
            products.push_back(MakeProduct(names[i], prices[i], {-6.0f + 1.5f * static_cast<float>(i), 0, 0}));
        // One frame passes here, so a test body starts with a shop that has already been running.
        Run(1);
    }

    // Needs productText, totalText, picture, cash and cashTarget to exist, because it takes
    // references to them. Inside, the inventory comes before the controller that refers to it.
    void MakeCheckout() {
        Make("Checkout", [&](SceneObject& o) {
            inventory = o.AddComponent<Brimlow::InventoryHandler>();
            inventory->productText = Ref(productText);
            inventory->totalPriceText = Ref(totalText);
            inventory->image = Ref(picture);
            pay = o.AddComponent<Brimlow::PayCash>();
            pay->cashObj = cash->Ref();
            pay->cashTargetPos = cashTarget->Ref();
        });
        // The panel and the stars are made inactive, so finding one active later proves that the
        // completion switched it on.
        panel = &Make("CompletePanel", {}, nullptr, false);
        Make("Coins", [&](SceneObject& o) { coins = o.AddComponent<engine::Text>(); });
        for (int i = 0; i < 3; ++i) stars.push_back(&Make("Star" + std::to_string(i), {}, nullptr, false));
        Make("GameManager", [&](SceneObject& o) {
            manager = o.AddComponent<Brimlow::Scene_1::GameManager>();
            manager->inventoryHandler = Ref(inventory);
            manager->completePanel = panel->Ref();
            manager->coinsText = Ref(coins);
            manager->completeParticles = Ref(o.AddComponent<engine::ParticleSystem>());
            for (auto* s : stars) manager->startArray.push_back(s->Ref());
        });
    }

    // The lambda fills the local p by reference while Make runs, and p is then returned by value.
    // The hands and the Rest and Rise points must exist before this is called.
    Product MakeProduct(const std::string& name, int price, Vec3 at) {
        Product p;
        p.object = &Make(name, [&](SceneObject& o) {
            o.SetPosition(at);
            p.sprite = o.AddComponent<engine::SpriteRenderer>();
            // Layer 2 and order 5 are both different from 0, so the settling test can see each of
            // them drop to 0.
            p.sprite->sortingLayer = 2;
            p.sprite->sortingOrder = 5;
            p.sprite->sprite = engine::Sprite{"art/" + name + ".svg"};
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            auto* body = o.AddComponent<engine::RigidBody>();
            // Without gravity a product stays where a test puts it, so a changed position comes
            // from a drag or a glide.
            body->gravityScale = 0;
            body->fixedRotation = true;
            p.drag = o.AddComponent<Brimlow::Scene_1::DragHandler>();
            p.drag->handStart = handStart->Ref();
            p.item = o.AddComponent<Brimlow::Item>();
            p.item->productName = name;
            p.item->productPrice = price;
            // Copies the sprite assigned a few lines above, so that assignment has to stay first.
            // The path contains the product's name, which lets the display test tell the pictures
            // apart.
            p.item->productImage = p.sprite->sprite;
            p.item->trayPos = rest->Ref();
            p.item->trayUpPos = rise->Ref();
            p.item->handScanner = handScanner->Ref();
            p.pulse = o.AddComponent<Brimlow::ObjectsScalePingPong>();
        });
        return p;
    }

    // An object that is not a product: a body with a trigger box and nothing else.
    SceneObject& MakeStranger(Vec3 at) {
        return Make("Stranger", [&](SceneObject& o) {
            o.SetPosition(at);
            o.AddComponent<engine::BoxCollider>()->SetTrigger(true);
            o.AddComponent<engine::RigidBody>()->gravityScale = 0;
        });
    }

    // The three flags follow one pointer through a drag: pressed in this frame, held, and let go
    // in this frame. A press counts as held too, while a release does not.
    void Press(Vec3 at) { Pointer(at, true, true, false); }
    void Move(Vec3 at) { Pointer(at, false, true, false); }
    void Release(Vec3 at) { Pointer(at, false, false, true); }

    // Puts the product into a trigger and gives physics a few steps to notice.
    void Touch(Product& p, Vec3 at) {
        // The product is left in the trigger afterwards. A second Touch at the same place is no
        // new entry unless Away comes in between.
        p.object->SetPosition(at);
        Run(3);
    }
    void Scan(Product& p) {
        Touch(p, kScannerAt);
        p.object->SetPosition({p.object->Position().x, -3, 0}); // out again, clear of everything
        Run(3);
    }
    // Away from every trigger, so the next touch enters again.
    void Away(Product& p) {
        p.object->SetPosition({-8, -4, 0});
        Run(3);
    }

    // Picks the journal's effects with the given op and returns their indices in the order they
    // were requested. Tests that compare the whole list clear the journal first, so that earlier
    // sounds stay out.
    std::vector<int> EffectIndices(const char* op) {
        std::vector<int> out;
        for (const auto& e : Effects())
            if (e["op"] == op) out.push_back(e["index"].get<int>());
        return out;
    }
    int CountEffect(int index, const char* op) {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise. Op and index must both fit, because
        // index 3 occurs under PlayEffect as well as PlayEffectComplete.
        for (int i : EffectIndices(op)) n += i == index;
        return n;
    }

    engine::Camera* camera = nullptr;
    SceneObject* scanner = nullptr;
    SceneObject* light = nullptr;
    SceneObject* tray = nullptr;
    SceneObject* rest = nullptr;
    SceneObject* rise = nullptr;
    SceneObject* counter = nullptr;
    std::vector<SceneObject*> bags;
    Brimlow::MoveTray* moveTray = nullptr;
    SceneObject* handStart = nullptr;
    SceneObject* handScanner = nullptr;
    SceneObject* cash = nullptr;
    SceneObject* cashTarget = nullptr;
    engine::Text* productText = nullptr;
    engine::Text* totalText = nullptr;
    engine::SpriteRenderer* picture = nullptr;
    // This pointer, pay, panel, coins and manager are set in MakeCheckout and remain null, with
    // stars empty, when the shop is built without a display.
    Brimlow::InventoryHandler* inventory = nullptr;
    Brimlow::PayCash* pay = nullptr;
    SceneObject* panel = nullptr;
    engine::Text* coins = nullptr;
    std::vector<SceneObject*> stars;
    Brimlow::Scene_1::GameManager* manager = nullptr;
    std::vector<Product> products;
};

// ---- the display ----

TEST_F(CheckoutTest, EachScanShowsTheProductAndTheRunningTotal) {
    struct Expect {
        const char* text;
        const char* total;
    };
    // The text is compared character for character, including the space after the line break. The
    // totals add up as 3, 3 + 5 = 8, 8 + 2 = 10 and 10 + 4 = 14.
    const Expect expected[] = {{"Product Name: Apple\n Product Price: 3", "Total Amount: 3"},
                               {"Product Name: Bread\n Product Price: 5", "Total Amount: 8"},
                               {"Product Name: Cheese\n Product Price: 2", "Total Amount: 10"},
                               {"Product Name: Milk\n Product Price: 4", "Total Amount: 14"}};
    for (size_t i = 0; i < 4; ++i) {
        // Hands the item straight to the display without any physics contact, so the outcome
        // depends on the counting and the text alone.
        inventory->GetItemData(*products[i].item);
        EXPECT_EQ(productText->text, expected[i].text);
        EXPECT_EQ(inventory->information, expected[i].text);
        EXPECT_EQ(totalText->text, expected[i].total);
        EXPECT_EQ(picture->sprite, products[i].item->productImage);
        EXPECT_EQ(inventory->count, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(inventory->totalPrice, 14);
    // One record per scan, holding the product's name, price and picture.
    ASSERT_EQ(inventory->item.size(), 4u);
    EXPECT_EQ(inventory->item[2]->GetName(), "Cheese");
    EXPECT_EQ(inventory->item[2]->GetPrice(), 2);
    EXPECT_EQ(inventory->item[2]->GetImage(), products[2].item->productImage);
}

// The hook passes the fixed value 2 and not the number of scans: the fourth call raises 2 and the
// fifth raises 2 again.
TEST_F(CheckoutTest, TheHookFiresWithTwoFromTheFourthScanOn) {
    std::vector<int> raised;
    // The handler keeps a reference to the local vector, so no scan may follow once this test body
    // has ended.
    inventory->OnCompleteCounterAction.Subscribe([&](int v) { raised.push_back(v); });
    // Counted by contact, not by product: the same product scanned again counts again.
    for (int i = 0; i < 3; ++i) inventory->GetItemData(*products[0].item);
    EXPECT_TRUE(raised.empty());
    inventory->GetItemData(*products[0].item);
    EXPECT_EQ(raised, (std::vector<int>{2}));
    inventory->GetItemData(*products[1].item);
    EXPECT_EQ(raised, (std::vector<int>{2, 2}));
    // Four apples and one bread: 4 * 3 + 5 = 17.
    EXPECT_EQ(totalText->text, "Total Amount: 17");
}

// ---- scanning ----

TEST_F(CheckoutTest, TouchingTheScannerBeepsRegistersLightsItAndHidesItsHand) {
    // Drops the effects logged so far, so the first PlayEffect found below belongs to this scan.
    world.Journal().Clear();
    MakeStranger(kScannerAt); // not a product: the scanner ignores it
    Run(3);
    // The stranger stays in the scanner for the rest of the test, so the counts of 1 and 2 further
    // down also show that it adds nothing later.
    EXPECT_EQ(inventory->count, 0);
    Touch(products[0], kScannerAt);
    EXPECT_EQ(EffectIndices("PlayEffect").front(), 16);
    EXPECT_EQ(inventory->count, 1);
    EXPECT_EQ(productText->text, "Product Name: Apple\n Product Price: 3");
    EXPECT_TRUE(light->GetComponent<engine::SpriteRenderer>()->Enabled());
    // A scan hides the scanner's hand alone. The start hand is still drawn here; the tray test
    // finds it hidden after a tray contact.
    EXPECT_FALSE(handScanner->GetComponent<engine::SpriteRenderer>()->Enabled());
    EXPECT_TRUE(handStart->GetComponent<engine::SpriteRenderer>()->Enabled());
    // Each further contact scans again.
    Away(products[0]);
    Touch(products[0], kScannerAt);
    EXPECT_EQ(inventory->count, 2);
    EXPECT_EQ(CountEffect(16, "PlayEffect"), 2);
}

// A second object with the same name but no children stands apart from the first. The scan has to
// work from the name, and the light has to be looked for under the object that was touched.
TEST_F(CheckoutTest, AScannerWithoutItsLightStillScans) {
    Make("scanner", [](SceneObject& o) {
        o.SetPosition({-6, 4, 0});
        o.AddComponent<engine::BoxCollider>()->SetTrigger(true);
    });
    Touch(products[0], {-6, 4, 0});
    EXPECT_EQ(inventory->count, 1);
    EXPECT_FALSE(light->GetComponent<engine::SpriteRenderer>()->Enabled()); // not this scanner's light
    // The missing child must be passed over silently; a logged warning fails the test.
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(CheckoutTest, OtherContactsDoNotScan) {
    Touch(products[0], kTrayAt); // the tray is not the scanner
    EXPECT_EQ(inventory->count, 0);
    EXPECT_FALSE(light->GetComponent<engine::SpriteRenderer>()->Enabled());
    EXPECT_EQ(CountEffect(16, "PlayEffect"), 0);
}

// A large frame (exact in binary, under the engine's cap) keeps the count of rise frames
// small and free of rounding.
constexpr double kBigFrame = 5.0 / 16.0;

// Replays the random draws to predict where the product lands. Several settling glides overlap,
// one for each frame of the rise, and the one started last decides the final x.
TEST_F(CheckoutTest, AScannedProductRisesThenSettlesWithTheSpreadOfItsLastGlide) {
    Product& apple = products[0];
    // The rise's frames, as the glide counts them: each starts one settling glide, each of
    // which draws its own spread, in that order.
    int riseFrames = 0;
    // Repeats the glide's float arithmetic, so rounding at the limit falls the same way. The first
    // frame counts regardless of the limit. With a step of 0.25 and a limit of 0.5 it would count
    // t = 0, 0.25 and 0.5, giving three frames.
    for (float t = 0; riseFrames == 0 || t <= Brimlow::Item::kRiseLimit; ++riseFrames)
        t += static_cast<float>(kBigFrame) / Brimlow::Scene_1::kGlideSeconds;
    // Starts from the same seed as the game, so the values agree only while nothing else in the
    // shop draws a random number before the glides do. An extra draw anywhere earlier shifts the
    // whole sequence.
    engine::Random replica(GameConfig().seed);
    std::vector<float> spreads;
    for (int i = 0; i < riseFrames; ++i) spreads.push_back(replica.Range(-1.0f, 1.0f));

    apple.object->SetPosition(kScannerAt);
    Run(1, kBigFrame);
    ASSERT_EQ(inventory->count, 1);
    float highest = apple.object->Position().y;
    // 80 frames of 0.3125 seconds make 25 seconds, enough for the rise and all the settling glides
    // to end. The highest point is tracked on the way, since the end position alone would not show
    // the rise.
    for (int i = 0; i < 80; ++i) {
        Run(1, kBigFrame);
        highest = std::max(highest, apple.object->Position().y);
    }
    // It went up toward the rise point before coming down onto the tray.
    EXPECT_GT(highest, kScannerAt.y + 1);
    Vec3 end = apple.object->Position();
    // The spread shifts x only, by -1 to 1, so the product ends between x = 5 and 7 while y and z
    // match the rest point exactly.
    EXPECT_EQ(end, (Vec3{kRestAt.x + spreads.back(), kRestAt.y, kRestAt.z}));
    // Rules out that the first glide had the last word, which the check above would miss if both
    // spreads happened to be equal.
    EXPECT_NE(end.x, kRestAt.x + spreads.front());
    // Settled: drawn with the tray's contents, no longer pulsing, scanning or draggable.
    EXPECT_EQ(apple.sprite->sortingLayer, 0);
    EXPECT_EQ(apple.sprite->sortingOrder, 0);
    EXPECT_FALSE(apple.pulse->Enabled());
    EXPECT_FALSE(apple.item->Enabled());
    EXPECT_FALSE(apple.drag->Enabled());
    // The settling sound was asked for, never twice in a frame.
    std::set<double> times;
    // Two tallies: the settling sounds requested in total, and those that share their time stamp
    // with an earlier one.
    int settleRequests = 0, sameFrame = 0;
    for (const auto& e : Effects())
        if (e["index"] == 3 && e["op"] == "PlayEffect") {
            ++settleRequests;
            // insert().second is false when the time is already in the set, so the negation adds 1
            // for each repeat within a frame.
            sameFrame += !times.insert(e["time"].get<double>()).second;
        }
    // There is one settling glide per rise frame, so more requests than rise frames means the
    // sound is asked for repeatedly during a glide and not just once for each.
    EXPECT_GT(settleRequests, riseFrames);
    EXPECT_EQ(sameFrame, 0);
    // All glides are over: the product stays where it is put.
    apple.object->SetPosition({-2, -2, 0});
    // Three big frames are nearly a second. A glide still running would pull the product away from
    // the spot it was just given.
    Run(3, kBigFrame);
    EXPECT_EQ(apple.object->Position(), (Vec3{-2, -2, 0}));
}

TEST_F(CheckoutTest, TheRiseWaitsAFifthOfASecond) {
    Product& apple = products[0];
    apple.object->SetPosition(kScannerAt);
    double scannedAt = -1;
    // Steps one frame at a time, so scannedAt is the time of the very frame in which the scan was
    // counted.
    while (inventory->count == 0) {
        Run(1);
        scannedAt = world.Time().gameTime;
    }
    Vec3 scannedPos = apple.object->Position();
    // The 1e-6 absorbs rounding in the summed frame times, which could otherwise let the loop run
    // one frame too far and see the product already moving.
    while (world.Time().gameTime < scannedAt + 0.2 - 1e-6) {
        EXPECT_EQ(apple.object->Position(), scannedPos);
        Run(1);
    }
    Run(1);
    EXPECT_NE(apple.object->Position(), scannedPos);
}

// The same shop without inventory, cash handler and level controller. Their pointers are null
// here, so tests on this fixture must not use them.
class ShopWithoutDisplayTest : public CheckoutTest {
protected:
    ShopWithoutDisplayTest() : CheckoutTest(false) {}
};

TEST_F(ShopWithoutDisplayTest, ScanningStillBeepsLightsAndSendsTheProductToTheTray) {
    Product& bread = products[1];
    Touch(bread, kScannerAt);
    EXPECT_EQ(CountEffect(16, "PlayEffect"), 1);
    EXPECT_TRUE(light->GetComponent<engine::SpriteRenderer>()->Enabled());
    RunFor(17);
    // The tolerance of just over 1 leaves room for the random spread on x. It would also let y
    // drift by as much, which is why the next line checks y exactly.
    ExpectNear(bread.object->Position(), {kRestAt.x, kRestAt.y, kRestAt.z}, 1.0f + 1e-3f);
    EXPECT_EQ(bread.object->Position().y, kRestAt.y);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

// ---- dragging ----

TEST_F(CheckoutTest, ReleasedBeforeTheTrayItGlidesBackWithItsSound) {
    Product& bread = products[1];
    Vec3 start = bread.object->Position();
    world.Journal().Clear();
    Press(start);
    // The route has to miss the scanner, because a scan would add its own sound to the list, which
    // must hold the single entry 13.
    Move({-2, 1.5f, 0});
    ExpectNear(bread.object->Position(), {-2, 1.5f, 0});
    Release({-2, 1.5f, 0});
    EXPECT_EQ(EffectIndices("PlayEffect"), (std::vector<int>{13})); // at the release
    // The glide back is over within 1.1 seconds and ends exactly on the start, so the position is
    // compared without a tolerance.
    RunFor(1.1);
    EXPECT_EQ(bread.object->Position(), start);
    // Still false because the tray was not touched. This flag tells a product that glides back
    // from one that stays.
    EXPECT_FALSE(bread.drag->isTrigger);
}

// The tray contact sets isTrigger, and leaving the tray does not clear it. A product let go well
// away from the tray therefore stays put, in this hold and in later ones.
TEST_F(CheckoutTest, AfterTouchingTheTrayAReleaseLeavesItWhereItIs) {
    Product& milk = products[3];
    world.Journal().Clear();
    Press(milk.object->Position());
    Move(kTrayAt);
    Run(3); // held over the tray
    EXPECT_TRUE(milk.drag->isTrigger);
    EXPECT_EQ(EffectIndices("PlayEffectComplete"), (std::vector<int>{3}));
    EXPECT_FALSE(handStart->GetComponent<engine::SpriteRenderer>()->Enabled());
    Move({3, 2, 0});
    Release({3, 2, 0});
    // Longer than the 1.1 seconds other tests allow for the glide back, so a product that was
    // going to return would have left this spot.
    RunFor(1.5);
    ExpectNear(milk.object->Position(), {3, 2, 0});
    EXPECT_EQ(CountEffect(13, "PlayEffect"), 0);
    // Every tray contact sounds again; a later drag still stays where dropped.
    Press({3, 2, 0});
    Move(kTrayAt);
    Run(3);
    Move({1, 0, 0});
    Release({1, 0, 0});
    RunFor(1.5);
    ExpectNear(milk.object->Position(), {1, 0, 0});
    // Two entries, two sounds. Two is also below the four entries that start the pan, so the
    // camera stays out of this test.
    EXPECT_EQ(EffectIndices("PlayEffectComplete"), (std::vector<int>{3, 3}));
}

// Until the pan starts, a held product does not follow a pointer at or below y = -1.7. It keeps
// its whole last position, x included, and is not slid along the line.
TEST_F(CheckoutTest, BeforeThePanAHeldProductStaysAboveTheCounterEdge) {
    Product& cheese = products[2];
    Press(cheese.object->Position());
    Move({-1, -1, 0});
    ExpectNear(cheese.object->Position(), {-1, -1, 0});
    Move({0, -1.7f, 0}); // on the line counts as below
    Move({2, -3, 0});
    // The pointer went to x = 2 below the line, yet x is still -1, the last place reached above
    // it.
    ExpectNear(cheese.object->Position(), {-1, -1, 0});
    // Back above the line it follows again, in the same hold.
    Move({2, -1, 0});
    ExpectNear(cheese.object->Position(), {2, -1, 0});
    Move({1, -4, 0});
    // Letting go below the line is an ordinary release. The product glides home from where it was
    // held back, not from the pointer.
    Release({1, -4, 0});
    RunFor(1.1); // back to its start: it never touched the tray
    // A new hold follows as before.
    Press(cheese.object->Position());
    Move({-2, 2, 0});
    ExpectNear(cheese.object->Position(), {-2, 2, 0});
}

TEST_F(CheckoutTest, OnceThePanStartsAHeldProductFollowsEverywhere) {
    Product& cheese = products[2];
    Press(cheese.object->Position());
    Move({-2, -3, 0});
    // The pointer is at -3, but the product has stopped above the line, which shows that the limit
    // still applies before the event.
    EXPECT_GT(cheese.object->Position().y, -1.7f);
    // The pan starts while the product is held below the line.
    moveTray->onMoveTray.Raise(true);
    for (const Product& p : products) EXPECT_TRUE(p.drag->isStart) << p.object->Name();
    // The pointer is sent to the same spot again: the limit is gone, so this time the product goes
    // there.
    Move({-2, -3, 0});
    ExpectNear(cheese.object->Position(), {-2, -3, 0});
    Move({-3, -4.5f, 0});
    ExpectNear(cheese.object->Position(), {-3, -4.5f, 0});
}

// ---- the tray and the pan ----

TEST_F(CheckoutTest, TheFourthProductOnTheTrayPansTheCameraAndPlacesTheCounterObjects) {
    MakeStranger(kTrayAt); // not a product: not counted
    Run(3);
    EXPECT_EQ(moveTray->countItems, 0);
    for (int i = 0; i < 3; ++i) Touch(products[static_cast<size_t>(i)], kTrayAt);
    EXPECT_EQ(moveTray->countItems, 3);
    // Three seconds are more than the two that pass between the fourth entry and the pan, so three
    // products alone have had time to start it if they could.
    RunFor(3);
    EXPECT_EQ(camera->Object().Position(), kCameraStart);
    Touch(products[3], kTrayAt);
    EXPECT_EQ(moveTray->countItems, 4);
    // Read after the frames that Touch runs, so slightly later than the entry itself. The checks
    // below sit 0.05 seconds on either side of the times they expect.
    double entered = world.Time().gameTime;
    std::vector<Vec3> before;
    for (auto* b : bags) before.push_back(b->Position());

    // Runs to a time counted from the entry and not for a further duration, so the overshoot of
    // one step does not add to the next.
    auto runUntil = [&](double since) {
        while (world.Time().gameTime < entered + since - 1e-6) Run(1);
    };
    runUntil(1.95);
    EXPECT_FALSE(products[0].drag->isStart);
    EXPECT_EQ(camera->Object().Position(), kCameraStart);
    runUntil(2.05);
    for (const Product& p : products) EXPECT_TRUE(p.drag->isStart);
    EXPECT_GT(camera->Object().Position().x, kCameraStart.x);
    // The counter objects wait another 0.4 seconds after the pan starts: unmoved at 2.35, placed
    // at 2.45.
    runUntil(2.35);
    for (size_t i = 0; i < bags.size(); ++i) EXPECT_EQ(bags[i]->Position(), before[i]);
    runUntil(2.45);
    for (size_t i = 0; i < bags.size(); ++i) {
        Vec3 at = bags[i]->Position();
        // The x is drawn at random around the counter point, so a range is checked: 19 to 21.5 for
        // a counter at x = 20.
        EXPECT_GE(at.x, kCounterAt.x - 1);
        EXPECT_LE(at.x, kCounterAt.x + 1.5f);
        EXPECT_EQ(at.y, kCounterAt.y);
        EXPECT_EQ(at.z, before[i].z); // each keeps its own depth
    }
    // The pan lands on x = 8 five seconds after it starts, the camera's height and depth kept.
    runUntil(2 + 5 + 0.05);
    EXPECT_EQ(camera->Object().Position(), (Vec3{8, kCameraStart.y, kCameraStart.z}));
}

TEST_F(CheckoutTest, EveryTrayEntryFromTheFourthOnPlacesTheCounterObjectsAgain) {
    for (int i = 0; i < 4; ++i) Touch(products[static_cast<size_t>(i)], kTrayAt);
    // Covers the 2.4 seconds from the tray entry to the placing of the counter objects.
    RunFor(2.5);
    std::vector<Vec3> first;
    for (auto* b : bags) first.push_back(b->Position());
    Away(products[0]);
    Touch(products[0], kTrayAt); // the same product again counts again
    EXPECT_EQ(moveTray->countItems, 5);
    RunFor(2.5);
    int moved = 0;
    for (size_t i = 0; i < bags.size(); ++i) {
        // Adds 1 for each bag whose x changed. The places are random and one bag could land where
        // it was, so a single changed bag is enough.
        moved += bags[i]->Position().x != first[i].x;
        EXPECT_EQ(bags[i]->Position().y, kCounterAt.y);
    }
    EXPECT_GT(moved, 0);
}

TEST_F(CheckoutTest, FewerThanFourCounterObjectsArePlacedWithoutFault) {
    // Leaves the list with bags 0 and 1 and an empty reference. Bag 3 is no longer in it and has
    // to stay at its starting height of -30.
    moveTray->itemsToMove.resize(2);
    moveTray->itemsToMove.push_back({}); // and an empty entry
    for (int i = 0; i < 4; ++i) Touch(products[static_cast<size_t>(i)], kTrayAt);
    RunFor(2.5);
    EXPECT_EQ(bags[0]->Position().y, kCounterAt.y);
    EXPECT_EQ(bags[1]->Position().y, kCounterAt.y);
    EXPECT_EQ(bags[3]->Position().y, -30);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

// ---- paying and completing ----

TEST_F(CheckoutTest, TheFourthScanPaysOpensLevelTwoAndShowsThePanel) {
    for (int i = 0; i < 3; ++i) inventory->GetItemData(*products[static_cast<size_t>(i)].item);
    // A full second after the third scan nothing has been unlocked or paid, so it is the fourth
    // that counts.
    RunFor(1);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
    EXPECT_EQ(cash->Position(), kCashStart);
    world.Journal().Clear();
    inventory->GetItemData(*products[3].item);
    // The scan was a direct call with no frame in between, so this is its exact time, unlike in
    // the tray test.
    double at = world.Time().gameTime;
    auto runUntil = [&](double since) {
        while (world.Time().gameTime < at + since - 1e-6) Run(1);
    };
    // Checked before a single frame has run: the unlock belongs to the scan itself, while the
    // cash, the coins and the panel follow on timers.
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 2); // at once
    // The cash starts after 0.2 seconds, the coins come at 3 and the panel at 4.5. Each is checked
    // shortly before and shortly after its time.
    runUntil(0.15);
    EXPECT_EQ(cash->Position(), kCashStart);
    runUntil(0.3);
    EXPECT_NE(cash->Position(), kCashStart);
    runUntil(2.95);
    EXPECT_FALSE(world.Settings().HasKey("Coins"));
    runUntil(3.05);
    // The Coins key did not exist a moment ago, so the stored value is the whole reward, a random
    // 100 to 149.
    int paid = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(paid, 100);
    EXPECT_LE(paid, 149);
    EXPECT_EQ(coins->text, std::to_string(paid));
    EXPECT_EQ(EffectIndices("PlayEffectComplete"), (std::vector<int>{18}));
    EXPECT_TRUE(stars[0]->ActiveSelf());
    runUntil(4.45);
    EXPECT_FALSE(panel->ActiveSelf());
    runUntil(4.55);
    EXPECT_TRUE(panel->ActiveSelf());
    // The cash lands on the counter five seconds into its glide.
    runUntil(0.2 + 5 + 0.05);
    EXPECT_EQ(cash->Position(), kCashTarget);
}

TEST_F(CheckoutTest, ALevelAlreadyOpenFurtherStaysOpen) {
    world.Settings().SetInt("Level", 6);
    for (int i = 0; i < 4; ++i) inventory->GetItemData(*products[static_cast<size_t>(i)].item);
    // Just past the 4.5 seconds at which the panel opens. The level finishes as usual, but the
    // stored 6 is not lowered to 2.
    RunFor(4.6);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 6);
    EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(CheckoutTest, AFifthScanCompletesAgainAndPaysAgain) {
    for (int i = 0; i < 4; ++i) inventory->GetItemData(*products[static_cast<size_t>(i)].item);
    RunFor(1);
    // Comes while the first completion is still waiting for its coins, so the two overlap and both
    // must pay.
    inventory->GetItemData(*products[0].item);
    RunFor(4);
    int coinsNow = world.Settings().GetInt("Coins", 0);
    // Two rewards of 100 to 149 each add up to between 200 and 298.
    EXPECT_GE(coinsNow, 200);
    EXPECT_LE(coinsNow, 298);
    EXPECT_EQ(CountEffect(18, "PlayEffectComplete"), 2);
}

// The complete path with real pointer input: each drag has to trigger the scan on the way and the
// tray at the end. The route stays above y = -1.7, so the limit before the pan does not get in the
// way.
TEST_F(CheckoutTest, WholeRunThroughTheScannerAndOntoTheTray) {
    // Each product dragged across the scanner and dropped on the tray, as a child does.
    auto leg = [&](Vec3 from, Vec3 to) {
        // Splits the way into 15 equal moves. It starts at 1 because the pointer is already at the
        // first point, and at i = 15 the fraction is 1, so the leg ends on its target.
        for (int i = 1; i <= 15; ++i) Move(from + (to - from) * (static_cast<float>(i) / 15.0f));
    };
    for (Product& p : products) {
        Vec3 from = p.object->Position();
        Press(from);
        leg(from, kScannerAt);
        leg(kScannerAt, kTrayAt);
        Release(kTrayAt);
        EXPECT_TRUE(p.drag->isTrigger) << p.object->Name();
    }
    EXPECT_EQ(inventory->count, 4);
    EXPECT_EQ(totalText->text, "Total Amount: 14");
    // Five seconds take the run past the panel, which opens 4.5 seconds after the fourth scan.
    RunFor(5);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 2);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
