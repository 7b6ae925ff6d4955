// The 3D world under the heads-up display, drawn in a real window (SDL's offscreen driver without a
// display): where the engine's camera looks the city, the characters, the weapon and the shots
// show, read back from the pixels.
#include "app/world/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ai/ai.h"
#include "ai/npc_kinds.h"
#include "app/render/frame_checks.h"
#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "app/window/frontend.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/ui/button.h"
#include "scenes/scene_props.h"
#include "scenes/scenes.h"
#include "shooter/grenade.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"
#include "shooter/sights_and_bob.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_set.h"
#include "support/game_statics.h"
#include "support/player_taps.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kWidth = 640, kHeight = 360;

// Where a world point shows on a picture taken by a camera at `at` turned by `rotation` with a
// vertical field of view of `fov` degrees: a plain pinhole, worked out here apart from the view.
std::optional<Vec2> Pinhole(Vec3 point, Vec3 at, Quat rotation, float fov) {
    const Vec3 local = glm::inverse(rotation) * (point - at);
    if (local.z <= 0.05f) return std::nullopt;
    const float t = std::tan(glm::radians(fov) * 0.5f);
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    return Vec2{(local.x / (local.z * t * aspect) * 0.5f + 0.5f) * kWidth,
                (0.5f - local.y / (local.z * t) * 0.5f) * kHeight};
}

// The mean colour of the 3 x 3 pixels around `at`.
test::MeanColor Around(const app::FrameImage& image, Vec2 at) {
    test::MeanColor m;
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = static_cast<int>(at.x) + dx, y = static_cast<int>(at.y) + dy;
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const uint8_t* p = image.At(x, y);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    }
    if (n) m = {m.r / n, m.g / n, m.b / n};
    return m;
}

double Difference(const test::MeanColor& a, const test::MeanColor& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}
double Brightness(const test::MeanColor& c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

int PixelDifference(const app::FrameImage& a, const app::FrameImage& b, int x, int y) {
    const uint8_t* p = a.At(x, y);
    const uint8_t* q = b.At(x, y);
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

// Pixels of a muzzle flash: bright and warm.
int FlashPixels(const app::FrameImage& image) {
    int n = 0;
    for (int y = image.height / 2; y < image.height; ++y) {
        for (int x = image.width / 2; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            if (p[0] > 225 && p[1] > 140 && p[2] < p[1] && p[0] > p[2] + 60) ++n;
        }
    }
    return n;
}

// Pictures of the tests are kept where VELMORA_SCREENSHOT_DIR says, when it is set.
void Keep(const app::FrameImage& image, const std::string& name) {
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    std::string error;
    EXPECT_TRUE(app::SavePng(image, std::filesystem::path(dir) / ("world_" + name + ".png"), &error))
        << error;
}

// Pixels of fire: bright orange to yellow.
int BlastPixels(const app::FrameImage& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            if (p[0] > 200 && p[1] > 90 && p[0] > p[2] + 80) ++n;
        }
    }
    return n;
}

class WorldViewTest : public ::testing::Test {
  protected:
    WorldViewTest() {
        Debug::SetConsoleEnabled(false);
        test::ResetGameStatics();
    }
    ~WorldViewTest() override {
        if (frontend) frontend->worldView = nullptr;
        world.reset();
        frontend.reset();
        taps.Reset();
        host.reset();
        bare.reset();
        test::ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }

    // A window on `engine` with the world view drawing into it.
    void OpenWindow(Engine& engine) {
        app::FrontendOptions window;
        window.width = kWidth;
        window.height = kHeight;
        std::string error;
        frontend = app::Frontend::Open(engine, window, &error);
        ASSERT_TRUE(frontend) << "no window: " << error;
        world = std::make_unique<app::WorldView>(engine);
        ASSERT_TRUE(world->Init(&error)) << error;
        frontend->worldView = [this](int w, int h) { world->Draw(w, h); };
    }

    // The game with mission `mission` past its briefing, the player at the mission's marker; the
    // panels are put away so that the pictures show the world alone.
    void StartMission(int mission) {
        app::Options options;
        options.headless = true;
        options.offline = true;
        options.dataDir = data.path().string();
        options.configFile = (data / "none.conf").string();
        taps.Reset();
        host = std::make_unique<app::GameHost>(options);
        OpenWindow(engine());
        engine().settings().SetInt("Levels", mission);
        engine().LoadScene(scenes::kGameplayScene);
        engine().Frame(kFrame);
        ASSERT_EQ(engine().activeScene().name, scenes::kGameplayScene);
        const auto okReady = [&] {
            const GameObject* ok = engine().Find("BriefingOK");
            return ok && ok->GetComponent<Button>()->IsInteractable();
        };
        for (int i = 0; i < 3000 && !okReady(); ++i) engine().Frame(kFrame);
        ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
        engine().Frame(kFrame);
        engine().Find("Canvas")->SetActive(false);
    }

    Engine& engine() { return host ? host->engine() : *bare; }

    // One game frame, drawn and read back.
    app::FrameImage Frame() {
        app::FrameImage image;
        frontend->Frame(kFrame, &image);
        return image;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) frontend->Frame(kFrame);
    }
    // The picture of the state as it is, without running the game.
    app::FrameImage Draw() {
        app::FrameImage image;
        frontend->Draw(&image);
        return image;
    }

    GameObject* BareCamera() { return engine().FindWithTag("MainCamera"); }
    // A bare scene: a camera, the ground, and what a test adds; null when no window opened.
    GameObject* BareScene(Vec3 cameraAt, Quat cameraRotation) {
        bare = std::make_unique<Engine>();
        OpenWindow(*bare);
        if (HasFatalFailure()) return nullptr;
        AddProp("Ground", "ground", {0, -0.5f, 0}, {200, 1, 200}, Color{0.3f, 0.3f, 0.32f, 1});
        GameObject* camera = bare->CreateObject("Main Camera");
        camera->tag = "MainCamera";
        camera->transform.SetPosition(cameraAt);
        camera->transform.SetRotation(cameraRotation);
        return camera;
    }
    GameObject* AddProp(const std::string& name, const char* kind, Vec3 centre, Vec3 size, Color color) {
        GameObject* o = engine().CreateObject(name);
        o->transform.SetPosition(centre);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetStatic(true);
        auto* prop = o->AddComponent<scenes::Prop>();
        prop->kind = kind;
        prop->color = color;
        return o;
    }

    test::TempDir data;
    std::unique_ptr<app::GameHost> host;
    test::PlayerTaps taps;  // after the host, so that it ends first
    std::unique_ptr<Engine> bare;
    std::unique_ptr<app::Frontend> frontend;
    std::unique_ptr<app::WorldView> world;
};

// ctest labels: frontend
TEST_F(WorldViewTest, AMissionIsSeenThroughTheMainCameraWithTheWeaponInHand) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    Frames(30);
    const app::FrameImage picture = Frame();
    Keep(picture, "mission");
    EXPECT_TRUE(world->stats().drawn);
    EXPECT_FALSE(world->stats().thirdPerson);
    EXPECT_GT(world->stats().props, 40);  // the ground, the walls, the buildings, the mission's cars
    EXPECT_TRUE(world->stats().weapon);
    EXPECT_GT(test::BrightnessSpread(picture), 20.0) << "the world is (nearly) blank";

    // The panels are away: without the world view the same frame is black, so that everything
    // on the picture is the world.
    frontend->worldView = nullptr;
    const app::FrameImage without = Draw();
    EXPECT_LT(test::BrightnessSpread(without), 1.0);
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) drawn += PixelDifference(picture, without, x, y) > 30 ? 1 : 0;
    EXPECT_GT(drawn, kWidth * kHeight * 9 / 10);
}

// ctest labels: frontend
TEST_F(WorldViewTest, ABuildingChangesThePictureWhereTheCameraSeesItAndNowhereElse) {
    // A camera turned off every axis and with a narrower view than the default.
    const Vec3 eye{3, 1.7f, -22};
    const Quat turn = Euler(-6, 10, 0);
    GameObject* camera = BareScene(eye, turn);
    ASSERT_TRUE(camera);
    auto* sights = engine().CreateObject("Sights")->AddComponent<SightsAndBob>();
    sights->fieldOfView = 48;
    const Vec3 centre{0, 6, 0}, size{10, 12, 8};
    GameObject* building = AddProp("Building", "building", centre, size, Color{0.7f, 0.45f, 0.3f, 1});

    // At the highest preset the building throws the sun's shadow on the ground on its far side
    // from the sun: the ground 3 m out on that side darkens, and 3 m out on the sun's side does not.
    world->SetQuality(app::GraphicsQuality::High);
    const Vec3 shadowSide{-3, 0.05f, -size.z * 0.5f - 3},
        sunSide{size.x * 0.5f + 3, 0.05f, -size.z * 0.5f - 3};
    const auto shadowAt = Pinhole(shadowSide, eye, turn, 48), sunAt = Pinhole(sunSide, eye, turn, 48);
    ASSERT_TRUE(shadowAt && sunAt);
    const app::FrameImage shaded = Draw();
    building->SetActive(false);
    const app::FrameImage open = Draw();
    building->SetActive(true);
    EXPECT_LT(Brightness(Around(shaded, *shadowAt)), Brightness(Around(open, *shadowAt)) - 20);
    EXPECT_LT(std::fabs(Brightness(Around(shaded, *sunAt)) - Brightness(Around(open, *sunAt))), 4);

    // The rest at the lowest preset, which draws no sun shadows.
    world->SetQuality(app::GraphicsQuality::Low);
    const app::FrameImage with = Draw();
    building->SetActive(false);
    const app::FrameImage without = Draw();

    // The face towards the camera, sampled inside its edges, differs everywhere...
    int inside = 0, changed = 0;
    for (float u = -0.4f; u <= 0.41f; u += 0.1f) {
        for (float v = -0.4f; v <= 0.41f; v += 0.1f) {
            const auto at = Pinhole(centre + Vec3{u * size.x, v * size.y, -size.z * 0.5f}, eye, turn, 48);
            ASSERT_TRUE(at);
            ++inside;
            changed += Difference(Around(with, *at), Around(without, *at)) > 24 ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, inside);
    // ...and nothing changes outside the box's outline on the picture, widened at the street by
    // what belongs to a building beyond its walls: its awnings and the darkened street at its foot.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    const float foot = 1.6f;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                const Vec3 corner = size * Vec3{x, y, z};
                const Vec3 widened = y < 0 ? corner + Vec3{x * 2 * foot, 0, z * 2 * foot} : corner;
                const auto at = Pinhole(centre + widened, eye, turn, 48);
                ASSERT_TRUE(at);
                lo = glm::min(lo, *at);
                hi = glm::max(hi, *at);
            }
    int outsideChanged = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (x > lo.x - 3 && x < hi.x + 3 && y > lo.y - 3 && y < hi.y + 3) continue;
            ++outside;
            outsideChanged += PixelDifference(with, without, x, y) > 6 ? 1 : 0;
        }
    }
    EXPECT_GT(outside, kWidth * kHeight / 3);
    EXPECT_EQ(outsideChanged, 0);

    // Seen from the sun's side a wall is bright and from the other side dark: what is drawn of a
    // solid is its side towards the camera, not the far side through it.
    AddProp("Wall", "wall", {40, 2, 0}, {6, 4, 0.5f}, Color{0.6f, 0.6f, 0.6f, 1});
    camera->transform.SetPosition({40, 2, 8});
    camera->transform.SetRotation(Euler(0, 180, 0));
    const double sunny = Brightness(Around(Draw(), {kWidth / 2.0f, kHeight / 2.0f}));
    camera->transform.SetPosition({40, 2, -8});
    camera->transform.SetRotation(Euler(0, 0, 0));
    const double shady = Brightness(Around(Draw(), {kWidth / 2.0f, kHeight / 2.0f}));
    EXPECT_GT(sunny, shady + 20);
}

// ctest labels: frontend
TEST_F(WorldViewTest, ZombiesAndCriminalsAreToldApartFlashWhenHitAndFallWhenKilled) {
    // The camera looks back along -Z at two enemies facing it, in the sun.
    const Vec3 eye{0, 1.5f, 5};
    const Quat back = Euler(0, 180, 0);
    ASSERT_TRUE(BareScene(eye, back));
    const NpcKinds kinds = LoadNpcKinds();
    ASSERT_TRUE(kinds.Find("zombie") && kinds.Find("criminal"));
    AI* zombie = BuildNpc(engine(), *kinds.Find("zombie"), "zombie1", {0.9f, 0, 0}, Euler(0, 0, 0));
    AI* criminal = BuildNpc(engine(), *kinds.Find("criminal"), "criminal1", {-0.9f, 0, 0}, Euler(0, 0, 0));
    ASSERT_TRUE(zombie && criminal);
    Frames(1);

    auto screen = [&](Vec3 p) {
        const auto at = Pinhole(p, eye, back, 65);
        EXPECT_TRUE(at);
        return at.value_or(Vec2{0, 0});
    };
    const Vec2 zombieChest = screen({0.9f, 1.15f, 0}), criminalChest = screen({-0.9f, 1.15f, 0});
    const Vec2 zombieHead = screen({0.9f, 1.66f, 0}), criminalHead = screen({-0.9f, 1.66f, 0});
    const app::FrameImage both = Draw();
    zombie->gameObject().SetActive(false);
    criminal->gameObject().SetActive(false);
    const app::FrameImage empty = Draw();
    zombie->gameObject().SetActive(true);
    criminal->gameObject().SetActive(true);

    // Close-ups of each kind (kept for the pictures of the game): the figure fills the middle.
    for (AI* one : {zombie, criminal}) {
        const Vec3 at = one->transform().position() + Vec3{0, 1.3f, 2.2f};
        BareCamera()->transform.SetPosition(at);
        const app::FrameImage close = Draw();
        one->gameObject().SetActive(false);
        const app::FrameImage gone = Draw();
        one->gameObject().SetActive(true);
        Keep(close, one == zombie ? "zombie_close" : "criminal_close");
        EXPECT_GT(Difference(Around(close, {kWidth / 2.0f, kHeight / 2.0f}),
                             Around(gone, {kWidth / 2.0f, kHeight / 2.0f})),
                  30);
    }
    BareCamera()->transform.SetPosition(eye);

    for (Vec2 at : {zombieChest, criminalChest, zombieHead, criminalHead})
        EXPECT_GT(Difference(Around(both, at), Around(empty, at)), 30)
            << "no one stands at " << at.x << "," << at.y;
    // A zombie's rags are paler than a criminal's dark clothes; its skin is green, his is not.
    EXPECT_GT(Brightness(Around(both, zombieChest)), Brightness(Around(both, criminalChest)) + 25);
    const test::MeanColor zombieSkin = Around(both, zombieHead), criminalSkin = Around(both, criminalHead);
    EXPECT_GT(zombieSkin.g, zombieSkin.r + 5);
    EXPECT_GT(criminalSkin.r, criminalSkin.g + 10);

    // A hit flashes red for a moment.
    const double redBefore = Around(Draw(), criminalChest).r;
    criminal->gameObject().GetComponent<NpcDamage>()->ApplyDamage(5, DamageSource::Player(nullptr));
    EXPECT_GT(Around(Draw(), criminalChest).r, redBefore + 60);
    Frames(30);
    EXPECT_LT(Around(Draw(), criminalChest).r, redBefore + 10);

    // Killed, the zombie falls on its back: it lies below knee height, and it is still there.
    const auto body = [&](const app::FrameImage& image, int* top) {
        int count = 0;
        *top = kHeight;
        for (int y = 0; y < kHeight; ++y)
            for (int x = static_cast<int>(zombieChest.x) - 25; x <= static_cast<int>(zombieChest.x) + 25; ++x)
                if (PixelDifference(image, empty, x, y) > 30) {
                    ++count;
                    *top = std::min(*top, y);
                }
        return count;
    };
    int standingTop = 0, fallenTop = 0;
    ASSERT_GT(body(both, &standingTop), 200);
    EXPECT_LT(standingTop, zombieHead.y);
    zombie->gameObject().GetComponent<NpcDamage>()->ApplyDamage(10000, DamageSource::Player(nullptr));
    Frames(90);
    const app::FrameImage fallen = Draw();
    Keep(both, "two_enemies");
    Keep(fallen, "zombie_fallen");
    EXPECT_GT(body(fallen, &fallenTop), 50) << "no body on the ground";
    // Nothing of it rises 0.6 m above the ground anywhere between its feet and two metres behind.
    EXPECT_GT(fallenTop, screen({0.9f, 0.6f, -2.0f}).y) << "the dead zombie still stands";
    EXPECT_GT(Difference(Around(fallen, criminalHead), Around(empty, criminalHead)), 30);
}

// ctest labels: frontend slow
TEST_F(WorldViewTest, AShotFlashesInTheFrameItFiresAndMarksTheWallAndAGrenadeBlazesWhereItGoesOff) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    // The player faces the city's south wall from a few steps away.
    auto* player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    player->Teleport({-100, 1, -125.5f}, Euler(0, 180, 0));
    Frames(60);  // the view settles, the weapon is ready
    const app::FrameImage before = Frame();
    EXPECT_FALSE(world->stats().muzzleFlash);
    EXPECT_EQ(world->stats().playerShots, 0);

    engine().input.SetButton("Fire", true);
    const app::FrameImage firing = Frame();
    engine().input.SetButton("Fire", false);
    Keep(firing, "shot");
    EXPECT_EQ(world->stats().playerShots, 1);
    EXPECT_TRUE(world->stats().muzzleFlash);
    EXPECT_GT(FlashPixels(firing), 150);
    EXPECT_GT(FlashPixels(firing), 10 * FlashPixels(before) + 10);

    const WeaponBehaviour* weapon = player->weapons->CurrentWeaponBehaviour();
    ASSERT_TRUE(weapon && weapon->lastShot.hit);
    const Vec3 struck = weapon->lastShot.rayHit.point;
    EXPECT_LT(glm::distance(struck, player->ViewPosition()), 8.0f);
    Frames(30);  // the flash and the dust are gone; the mark stays
    const app::FrameImage after = Frame();
    Keep(after, "shot_mark");
    EXPECT_EQ(FlashPixels(after), FlashPixels(before));
    const GameObject* camera = engine().FindWithTag("MainCamera");
    const float fov = player->gameObject().GetComponent<SightsAndBob>()->fieldOfView;
    const auto markNow = Pinhole(struck, camera->transform.position(), camera->transform.rotation(), fov);
    ASSERT_TRUE(markNow);
    // The camera barely moved since before the shot, so the wall's own pixel there is comparable.
    EXPECT_LT(Brightness(Around(after, *markNow)), Brightness(Around(before, *markNow)) - 25)
        << "no mark where the shot struck";

    // A grenade flies, and where it goes off a fire ball fills the view.
    engine().input.TapButton("Grenade");
    for (int i = 0; i < 120 && !engine().FindObjectOfType<Grenade>(); ++i) Frames(1);  // the arm swings first
    ASSERT_TRUE(engine().FindObjectOfType<Grenade>()) << "no grenade thrown";
    for (int i = 0; i < 600 && engine().FindObjectOfType<Grenade>(); ++i) Frames(1);
    ASSERT_FALSE(engine().FindObjectOfType<Grenade>());
    const app::FrameImage blast = Frame();
    Keep(blast, "grenade");
    EXPECT_GT(BlastPixels(blast), BlastPixels(after) + kWidth * kHeight / 20);
}

// ctest labels: frontend
TEST_F(WorldViewTest, InThirdPersonThePlayerIsSeenHoldingTheWeapon) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    auto* player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    player->Teleport({-100, 1, -100}, Euler(0, 180, 0));
    Frames(10);
    const app::FrameImage first = Frame();
    EXPECT_FALSE(world->stats().thirdPerson);
    const int figuresInFirstPerson = world->stats().figures;

    engine().input.TapKey(KeyCode::Tab);
    Frames(90);  // the camera eases out behind the player
    const app::FrameImage third = Frame();
    Keep(third, "third_person");
    EXPECT_TRUE(world->stats().thirdPerson);
    EXPECT_TRUE(world->stats().weapon);
    EXPECT_EQ(world->stats().figures, figuresInFirstPerson + 1);

    // The player's jacket shows where its chest is, and was not there in first person.
    const GameObject* camera = engine().FindWithTag("MainCamera");
    const float fov = player->gameObject().GetComponent<SightsAndBob>()->fieldOfView;
    const Vec3 chest = player->transform().position() + Vec3{0, 0.2f, 0};
    const auto at = Pinhole(chest, camera->transform.position(), camera->transform.rotation(), fov);
    ASSERT_TRUE(at);
    const test::MeanColor jacket = Around(third, *at);
    EXPECT_GT(jacket.g, jacket.b + 8) << "no olive jacket at the player's chest";
    EXPECT_GT(Difference(jacket, Around(first, *at)), 20);
}

// ctest labels: frontend slow
TEST_F(WorldViewTest, EachWeaponOfTheShopIsHeldInBothHandsAndLooksItsOwn) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    auto* player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    player->Teleport({-100, 1, -100}, Euler(0, 45, 0));
    auto* set = engine().FindObjectOfType<WeaponSet>();
    ASSERT_TRUE(set);
    std::vector<std::pair<std::string, app::FrameImage>> held;
    for (const Ref<WeaponBehaviour>& ref : set->weapons) {
        WeaponBehaviour* weapon = ref.Get();
        if (!weapon) continue;
        weapon->haveWeapon = true;
        if (!set->SelectWeapon(weapon->weaponNumber)) continue;
        Frames(90);  // taken out and raised
        const app::FrameImage picture = Frame();
        ASSERT_EQ(set->CurrentWeaponBehaviour(), weapon);
        EXPECT_TRUE(world->stats().weapon) << weapon->weaponName;
        const std::string name = weapon->weaponName.empty() ? weapon->gameObject().name : weapon->weaponName;
        Keep(picture, "weapon_" + name);
        // The hands: skin (or the glove's dark) and the olive sleeves in the lower corners.
        int sleeve = 0;
        for (int y = kHeight * 3 / 4; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = picture.At(x, y);
                sleeve += p[1] > p[2] + 12 && p[1] >= p[0] && p[1] < 140 ? 1 : 0;
            }
        // (The pistol is held low in the corner: its grip and the hands lie below the view's edge.)
        if (name != "M1911") {
            EXPECT_GT(sleeve, 200) << name << ": no sleeve of the player's arms in view";
        }
        held.emplace_back(name, picture);
    }
    ASSERT_GE(held.size(), 4u) << "the shop's guns are not all in the set";
    for (size_t i = 0; i < held.size(); ++i)
        for (size_t j = i + 1; j < held.size(); ++j) {
            // Over the lower right quarter, where the weapon is.
            int changed = 0;
            for (int y = kHeight / 2; y < kHeight; ++y)
                for (int x = kWidth / 2; x < kWidth; ++x)
                    changed += PixelDifference(held[i].second, held[j].second, x, y) > 40;
            EXPECT_GT(changed, kWidth * kHeight / 40)
                << held[i].first << " and " << held[j].first << " look the same in the hand";
        }
}

}  // namespace
}  // namespace velmora
