// Hints on the shipped levels: the button's price, the free first hint, too few coins, the coins and
// the record of a hint in one transaction, what a tap hint and a drag hint show, leaving the plan, the
// steps of an any-order group made in another order, and every level won by doing only what its hints
// show (and by its plan's steps with every group in other orders).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "game/LineLevel.h"
#include "game/flow/GameController.h"
#include "game/flow/HintManager.h"
#include "game/flow/LevelManager.h"
#include "game/objects/Handle.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputEvent.h"
#include "platform/render/Camera.h"
#include "platform/services/AnalyticsCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"
#include "support/TempFolder.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;
using tether::testing::GameIndexOf;

namespace {

using Shown = HintManager::Shown;

// Where a player taps the hint button: the middle of the bottom-right toggle.
const Vec2 kHintButton{1080 - 36 - 58, 48 + 58};

// Starts the game scene at `level` with `coins` in the purse; `hintTaken`: the level's free hint is
// already spent.
HintManager& Start(GameFixture& game, const std::string& level, int coins, bool hintTaken = false) {
    const int index = GameIndexOf(level);
    EXPECT_GE(index, 0) << level;
    EXPECT_TRUE(game.store().SetInts({{"LEVEL", index}, {"COINS", coins}}).ok());
    if (hintTaken) {
        EXPECT_TRUE(game.store().SetInts({{"HINT_LEVEL", index}, {"HINTS_USED", 1}}).ok());
    }
    // Through the boot scene, as the program starts: the analytics bridge comes with it.
    game.Load("Boot");
    for (int i = 0; i < 60 && game.world().currentSceneName() != "Main"; ++i) game.Step();
    EXPECT_EQ(game.world().currentSceneName(), "Main");
    game.Step(3);
    HintManager* hints = HintManager::INSTANCE.Get();
    EXPECT_NE(hints, nullptr);
    EXPECT_TRUE(hints->HasPlan()) << level;
    return *hints;
}

// A player's tap on the hint button, and the frames until it has acted.
void PressHint(GameFixture& game) {
    game.TapScreen(kHintButton);
    game.Step(3);
}

std::vector<AnalyticsCall> HintEvents(GameFixture& game) {
    std::vector<AnalyticsCall> out;
    for (const AnalyticsCall& c : game.analytics->Of(AnalyticsCallKind::CustomEvent))
        if (c.name == "hint_used") out.push_back(c);
    return out;
}

GameObject* LevelObject(GameFixture& game, const std::string& path) {
    return game.world().Find("LevelManager/Level/" + path);
}

Vec2 ScreenOf(GameFixture& game, const Vec3& p) {
    const Vec3 s = Camera::Main(game.world())->WorldToScreenPoint(p);
    return {s.x, s.y};
}

// A drag of the finger through ground points at about 4 units per second, resting 12 frames on the
// last point before it lifts, as the recorded solutions drag.
void Drag(GameFixture& game, const std::vector<Vec2>& path) {
    tether::testing::line::LineLevel(game).DragThrough(path);
}

// Does what the shown hint shows: taps its piece or drags its handle along its path.
void Follow(GameFixture& game, const PlanStep& step) {
    if (step.kind == PlanStep::Kind::Tap) {
        GameObject* piece = LevelObject(game, step.target);
        ASSERT_NE(piece, nullptr) << step.target;
        const Vec3 p = piece->transform().position();
        game.TapGround(p.x, p.z);
        game.Step(45);
        return;
    }
    Drag(game, step.path);
    game.Step(30);
}

// ---- the price ----

TEST(Hints, TheFirstHintOfALevelIsFreeAndTheNextCostsFiftyCoins) {
    GameFixture game;
    HintManager& hints = Start(game, "level_05", 120);  // four taps
    ASSERT_TRUE(hints.hintButton()->ContainsScreenPoint(kHintButton));
    EXPECT_EQ(hints.priceLabel()->text(), "FREE");

    PressHint(game);
    EXPECT_EQ(hints.shown(), Shown::Tap);
    EXPECT_EQ(UiFlowKit::Coins(), 120);
    EXPECT_EQ(game.store().GetInt("COINS", -1), 120);
    EXPECT_EQ(game.store().GetInt("HINT_LEVEL", -1), GameIndexOf("level_05"));
    EXPECT_EQ(game.store().GetInt("HINTS_USED", -1), 1);
    EXPECT_EQ(hints.priceLabel()->text(), "50");

    // The hint again before the step is made: the same step, bought already, costs nothing.
    game.TapGround(3, 9);  // a touch of the board off every piece hides it
    game.Step(3);
    EXPECT_EQ(hints.shown(), Shown::None);
    PressHint(game);
    EXPECT_EQ(hints.shown(), Shown::Tap);
    EXPECT_EQ(UiFlowKit::Coins(), 120);
    EXPECT_EQ(game.store().GetInt("HINTS_USED", -1), 1);

    Follow(game, *hints.shownStep());
    PressHint(game);  // the second step: paid
    EXPECT_EQ(hints.shown(), Shown::Tap);
    EXPECT_EQ(hints.progress().NextStepIndex(), 1);
    EXPECT_EQ(UiFlowKit::Coins(), 70);
    EXPECT_EQ(game.store().GetInt("COINS", -1), 70);
    EXPECT_EQ(game.store().GetInt("HINTS_USED", -1), 2);
    EXPECT_EQ(UiFlowKit::Instance()->coinsLabel()->text(), "70") << "the purse shows the spend at once";

    const auto events = HintEvents(game);
    ASSERT_EQ(events.size(), 2u) << "a step shown again is not a new hint";
    const int level = GameIndexOf("level_05");
    EXPECT_EQ(events[0].payload, "levelNum=" + std::to_string(level) + ";TimeInApp=0;free=1;");
    EXPECT_EQ(events[1].payload.substr(0, events[1].payload.find(";TimeInApp")),
              "levelNum=" + std::to_string(level));
    EXPECT_NE(events[1].payload.find(";free=0;"), std::string::npos) << events[1].payload;
}

TEST(Hints, WithTooFewCoinsTheButtonShowsThePriceSaysSoAndTakesNothing) {
    GameFixture game;
    HintManager& hints = Start(game, "line_04", 49, /*hintTaken=*/true);
    EXPECT_EQ(hints.priceLabel()->text(), "50");
    EXPECT_LT(hints.priceLabel()->color.a, 1.0f) << "shown dimmed";
    PressHint(game);
    EXPECT_EQ(hints.shown(), Shown::TooFewCoins);
    ASSERT_NE(hints.messageLabel(), nullptr);
    EXPECT_EQ(hints.messageLabel()->text(), "Not enough coins: a hint costs 50");
    EXPECT_FALSE(hints.ghost()->gameObject().activeInHierarchy());
    EXPECT_EQ(UiFlowKit::Coins(), 49);
    EXPECT_EQ(game.store().GetInt("COINS", -1), 49);
    EXPECT_EQ(game.store().GetInt("HINTS_USED", -1), 1);
    EXPECT_TRUE(HintEvents(game).empty());
    game.StepSeconds(HintManager::kMessageSeconds + 0.1);
    EXPECT_EQ(hints.messageLabel(), nullptr) << "the message goes by itself";
    EXPECT_EQ(hints.shown(), Shown::None);
}

// A plan that names what its level does not hold is refused when the level spawns: the button then
// says there is no hint, and takes nothing.
TEST(Hints, ALevelWhosePlanIsRefusedHasNoHintAndChargesNothing) {
    GameFixture game;
    game.AddFile("levels/plans/line_04.json",
                 R"({"level": "levels/line_04.json", "steps": [{"tap": "Shapes/Nothing"}]})");
    ASSERT_TRUE(game.store().SetInts({{"LEVEL", GameIndexOf("line_04")}, {"COINS", 80}}).ok());
    game.Load("Main");
    game.Step(3);
    HintManager* hints = HintManager::INSTANCE.Get();
    ASSERT_NE(hints, nullptr);
    EXPECT_FALSE(hints->HasPlan());
    EXPECT_TRUE(game.log.Contains(
        "assets/levels/plans/line_04.json: step 1: tap: names no object of the level: \"Shapes/Nothing\""));
    PressHint(game);
    EXPECT_EQ(hints->shown(), Shown::NoPlan);
    ASSERT_NE(hints->messageLabel(), nullptr);
    EXPECT_EQ(hints->messageLabel()->text(), "No hint for this level");
    EXPECT_EQ(UiFlowKit::Coins(), 80);
    EXPECT_FALSE(game.store().HasKey("HINTS_USED"));
}

// ---- one transaction ----

struct KvReader {
    explicit KvReader(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~KvReader() { sqlite3_close(db); }
    std::map<std::string, long long> All() const {
        std::map<std::string, long long> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &s, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(s) == SQLITE_ROW)
            out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* db = nullptr;
};

TEST(Hints, ThePaidCoinsAndTheRecordOfTheHintAreCommittedTogether) {
    test::TempFolder folder("tether_hints_store");
    ASSERT_FALSE(folder.path.empty());
    GameFixture game(folder.path);
    Start(game, "line_04", 200, /*hintTaken=*/true);
    const std::string file = (std::filesystem::path(folder.path) / "save.db").string();
    KvReader other(file);
    ASSERT_NE(other.db, nullptr);
    const auto before = other.All();
    ASSERT_EQ(before.at("COINS"), 200);
    ASSERT_EQ(before.at("HINTS_USED"), 1);

    // What a second connection sees at every commit the hint makes: both changes, or neither.
    std::vector<std::map<std::string, long long>> seen;
    game.store().SetOnCommitted([&] { seen.push_back(other.All()); });
    PressHint(game);
    game.store().SetOnCommitted({});
    EXPECT_EQ(HintManager::INSTANCE->shown(), Shown::Drag);
    ASSERT_EQ(seen.size(), 1u) << "one commit for the coins and the hint";
    EXPECT_EQ(seen[0].at("COINS"), 150);
    EXPECT_EQ(seen[0].at("HINTS_USED"), 2);
    EXPECT_EQ(seen[0].at("HINT_LEVEL"), GameIndexOf("line_04"));
    EXPECT_EQ(seen[0].at("LEVEL"), GameIndexOf("line_04"));
}

// ---- what a hint shows ----

TEST(Hints, ATapHintPulsesOnThePieceToTurnAndChangesNothing) {
    GameFixture game;
    HintManager& hints = Start(game, "level_05", 0);
    GameController* gc = GameController::Instance.Get();
    const int moves = gc->movesCount;
    PressHint(game);
    ASSERT_EQ(hints.shown(), Shown::Tap);
    EXPECT_EQ(hints.shownStep()->target, "Shapes/Shape_Tee");
    GameObject* tee = LevelObject(game, "Shapes/Shape_Tee");
    ASSERT_NE(tee, nullptr);
    const Quat rotation = tee->transform().rotation();
    Image* marker = hints.marker();
    ASSERT_TRUE(marker->gameObject().activeInHierarchy());
    const Vec2 piece = ScreenOf(game, tee->transform().position());
    float smallest = 1e9f, largest = 0;
    for (int i = 0; i < 60; ++i) {
        game.Step();
        const RectTransform& r = RectOf(*marker);
        EXPECT_NEAR(r.anchoredPosition.x, piece.x, 1.0f);
        EXPECT_NEAR(r.anchoredPosition.y, piece.y, 1.0f);
        smallest = std::min(smallest, r.sizeDelta.x);
        largest = std::max(largest, r.sizeDelta.x);
    }
    EXPECT_GT(largest - smallest, 30.0f) << "it pulses";
    EXPECT_EQ(gc->movesCount, moves) << "a hint spends no move";
    EXPECT_GT(std::abs(glm::dot(tee->transform().rotation(), rotation)), 1 - 1e-6f) << "and turns nothing";

    // Shown until the player's next touch: the tap of the piece it shows.
    Follow(game, *hints.shownStep());
    EXPECT_FALSE(marker->gameObject().activeInHierarchy());
    EXPECT_EQ(hints.progress().NextStepIndex(), 1);
    EXPECT_EQ(gc->movesCount, moves - 1);
}

TEST(Hints, ADragHintRunsAGhostFingerFromTheRingToTheEndPoint) {
    GameFixture game;
    HintManager& hints = Start(game, "line_04", 0);
    GameController* gc = GameController::Instance.Get();
    const int moves = gc->movesCount;
    PressHint(game);
    ASSERT_EQ(hints.shown(), Shown::Drag);
    const PlanStep& step = *hints.shownStep();
    EXPECT_EQ(step.target, "Base_blue/Handle");
    EXPECT_EQ(step.endPoint, "Base_blue/EndPoint");
    GameObject* handle = LevelObject(game, step.target);
    GameObject* end = LevelObject(game, step.endPoint);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(end, nullptr);
    const Vec3 ring = handle->transform().position();
    const Vec2 from = ScreenOf(game, ring);
    const Vec2 to =
        ScreenOf(game, Vec3(end->transform().position().x, ring.y, end->transform().position().z));
    Image* ghost = hints.ghost();
    ASSERT_TRUE(ghost->gameObject().activeInHierarchy());
    // Over one loop the finger starts on the ring, ends on the end point, and runs between them.
    float nearestStart = 1e9f, nearestEnd = 1e9f;
    bool between = false;
    for (int i = 0; i < 4 * 60; ++i) {
        game.Step();
        const Vec2 at = RectOf(*ghost).anchoredPosition;
        nearestStart = std::min(nearestStart, glm::length(at - from));
        nearestEnd = std::min(nearestEnd, glm::length(at - to));
        between = between || (glm::length(at - from) > 100 && glm::length(at - to) > 100);
    }
    EXPECT_LT(nearestStart, 2.0f);
    EXPECT_LT(nearestEnd, 2.0f);
    EXPECT_TRUE(between);
    EXPECT_EQ(gc->movesCount, moves) << "a hint spends no move";
    EXPECT_LT(glm::length(handle->transform().position() - ring), 1e-4f) << "and moves no handle";

    // The player's next touch ends it.
    game.input().QueueEvent(InputEvent::Down(0, game.GroundToScreen(0, -3.6f)));
    game.Step();
    game.input().QueueEvent(InputEvent::Up(0, game.GroundToScreen(0, -3.6f)));
    game.Step();
    EXPECT_FALSE(ghost->gameObject().activeInHierarchy());
    EXPECT_EQ(hints.shown(), Shown::None);
}

// ---- leaving the plan ----

TEST(Hints, OffThePlanTheHintSaysSoAndOffersAFreeRetry) {
    struct Case {
        const char* level;
        const char* why;
        void (*play)(GameFixture&);
    };
    const Case cases[] = {
        // An over-long drag breaks the chain: a move that no plan spends.
        {"line_04", "a chain broke",
         [](GameFixture& g) {
             Drag(g, {{2.0f, -2.3f}, {-1.546f, 4.525f}});
         }},
        // The plan turns the tee first; the domino is turned instead.
        {"level_05", "turned Shapes/Shape_Domino",
         [](GameFixture& g) {
             const Vec3 p = LevelObject(g, "Shapes/Shape_Domino")->transform().position();
             g.TapGround(p.x, p.z);
             g.Step(45);
         }},
        // The red line first, where the plan takes blue first (and not in any order).
        {"line_12", "took Base_red/EndPoint with Base_red/Handle",
         [](GameFixture& g) {
             Drag(g, {{1.5f, -2.3f}, {-0.5f, -0.8f}, {-0.5f, 1.0f}, {-0.5f, 2.6f}, {-2.3f, 2.3f}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameFixture game;
        HintManager& hints = Start(game, c.level, 200, /*hintTaken=*/true);
        c.play(game);
        game.Step();  // the manager reads the level once a frame, maybe before the release it missed
        EXPECT_EQ(hints.progress().state(), PlanProgress::State::Left);
        EXPECT_EQ(hints.progress().leftBecause(), c.why);
        PressHint(game);
        EXPECT_EQ(hints.shown(), Shown::OffPlan);
        EXPECT_EQ(hints.shownStep(), nullptr);
        EXPECT_FALSE(hints.ghost()->gameObject().activeInHierarchy());
        EXPECT_FALSE(hints.marker()->gameObject().activeInHierarchy());
        EXPECT_EQ(UiFlowKit::Coins(), 200) << "off the plan costs nothing";
        EXPECT_EQ(game.store().GetInt("HINTS_USED", -1), 1);
        EXPECT_TRUE(HintEvents(game).empty());
        ASSERT_TRUE(hints.retryButton()->TakesTaps());

        GameController* before = GameController::Instance.Get();
        hints.retryButton()->Click();
        game.Step(3);
        GameController* after = GameController::Instance.Get();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before) << "the scene was loaded again";
        EXPECT_EQ(UiFlowKit::Coins(), 200);
        HintManager* fresh = HintManager::INSTANCE.Get();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->progress().state(), PlanProgress::State::OnPlan);
        EXPECT_EQ(fresh->progress().NextStepIndex(), 0) << "back at the plan's start";
    }
}

// ---- any-order groups ----

// A player who makes a group's steps in another order than the plan lists them stays on the plan, and
// the hint shows a step of the group still to make.
TEST(Hints, StepsOfAGroupMadeInAnotherOrderStayOnThePlanAndTheHintShowsTheRest) {
    struct Case {
        const char* level;
        std::vector<int> made;  // plan steps, in the order the player makes them
        int shown;              // the step the hint then shows
    };
    const Case cases[] = {
        {"line_04", {1}, 0},         // two drags: the second first
        {"line_14", {2, 0}, 1},      // two drags and a tap: the tap, then the first drag
        {"level_03", {0, 1, 3}, 2},  // two taps of one group, after two in order: the last first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameFixture game;
        HintManager& hints = Start(game, c.level, 200, /*hintTaken=*/true);
        const LevelPlan& plan = hints.plan();
        ASSERT_LT(size_t(c.shown), plan.steps.size());
        ASSERT_EQ(plan.steps[size_t(c.shown)].group, plan.steps[size_t(c.made.back())].group)
            << "the case makes a group's steps out of order";
        for (int i : c.made) Follow(game, plan.steps[size_t(i)]);
        game.Step();
        EXPECT_EQ(hints.progress().state(), PlanProgress::State::OnPlan) << hints.progress().leftBecause();
        EXPECT_EQ(hints.progress().stepsMade(), int(c.made.size()));
        PressHint(game);
        EXPECT_NE(hints.shown(), Shown::OffPlan);
        ASSERT_TRUE(hints.shown() == Shown::Tap || hints.shown() == Shown::Drag);
        EXPECT_EQ(hints.shownStep(), &plan.steps[size_t(c.shown)]);
        EXPECT_FALSE(hints.retryButton() && hints.retryButton()->TakesTaps()) << "no free retry offered";
    }
}

// ---- every plan wins ----

class PlanReplay : public ::testing::TestWithParam<std::string> {};

// Plays the level doing only what its hints show: press the button, do the step it shows, again, until
// the plan is made; the level is then won within its budget, never having left the plan.
TEST_P(PlanReplay, FollowingOnlyTheHintsWinsTheLevel) {
    GameFixture game;
    HintManager& hints = Start(game, GetParam(), 10000);
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    const int steps = int(hints.plan().steps.size());
    for (int i = 0; i < steps; ++i) {
        ASSERT_EQ(hints.progress().state(), PlanProgress::State::OnPlan)
            << "step " << i + 1 << ": " << hints.progress().leftBecause();
        PressHint(game);
        ASSERT_TRUE(hints.shown() == Shown::Tap || hints.shown() == Shown::Drag) << "step " << i + 1;
        ASSERT_NE(hints.shownStep(), nullptr);
        Follow(game, *hints.shownStep());
        EXPECT_EQ(hints.progress().stepsMade(), i + 1) << "step " << i + 1;
    }
    EXPECT_EQ(hints.progress().state(), PlanProgress::State::Done) << hints.progress().leftBecause();
    for (int i = 0; i < 25 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::LevelComplete; ++i)
        game.Step();
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::LevelComplete) << GetParam();
    EXPECT_FALSE(gc->alreadyFailed);
    EXPECT_GE(gc->movesCount, 0);
    EXPECT_EQ(UiFlowKit::Coins(), 10000 - 50 * (steps - 1) + GameController::kLevelReward);
    EXPECT_EQ(int(HintEvents(game).size()), steps);
}

// The orders in which a group of `n` steps is played besides the plan's: reversed and, for three or
// more, turned by one (each position of the group gets another step than in either other order).
std::vector<std::vector<int>> OtherOrders(int n) {
    std::vector<int> reversed(static_cast<size_t>(n)), turned(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        reversed[size_t(i)] = n - 1 - i;
        turned[size_t(i)] = (i + 1) % n;
    }
    std::vector<std::vector<int>> out{reversed};
    if (n >= 3) out.push_back(turned);
    return out;
}

class GroupReplay : public ::testing::TestWithParam<std::string> {};

// The recorded paths of a group win in every order the player may make them: the level is played by its
// plan's own steps, each group in another order than the plan lists it (each group reversed, then each
// turned by one), and is won within its budget, the hint showing a step of the group not yet made
// before every step, never off the plan.
TEST_P(GroupReplay, EveryGroupMadeInAnotherOrderStillWins) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "every group reversed" : "every group turned by one");
        GameFixture game;
        HintManager& hints = Start(game, GetParam(), 10000);
        GameController* gc = GameController::Instance.Get();
        ASSERT_NE(gc, nullptr);
        const LevelPlan& plan = hints.plan();
        std::vector<int> order;  // the plan's step indices in the order played
        bool other = false;
        for (size_t first = 0; first < plan.steps.size();) {
            size_t end = first;
            while (end < plan.steps.size() && plan.steps[end].group == plan.steps[first].group) ++end;
            const auto orders = OtherOrders(int(end - first));
            const bool permute = end - first > 1 && size_t(variant) < orders.size();
            for (size_t k = 0; k < end - first; ++k)
                order.push_back(int(first) + (permute ? orders[size_t(variant)][k] : int(k)));
            other = other || permute;
            first = end;
        }
        if (!other) continue;  // no group of three or more to turn
        std::vector<bool> played(plan.steps.size(), false);
        for (size_t n = 0; n < order.size(); ++n) {
            const int i = order[n];
            ASSERT_EQ(hints.progress().state(), PlanProgress::State::OnPlan)
                << "before step " << i + 1 << ": " << hints.progress().leftBecause();
            PressHint(game);
            ASSERT_TRUE(hints.shown() == Shown::Tap || hints.shown() == Shown::Drag) << "step " << i + 1;
            const int shown = hints.progress().NextStepIndex();
            ASSERT_GE(shown, 0);
            EXPECT_EQ(plan.steps[size_t(shown)].group, plan.steps[size_t(i)].group) << "step " << i + 1;
            EXPECT_FALSE(played[size_t(shown)]) << "step " << shown + 1 << " shown again";
            Follow(game, plan.steps[size_t(i)]);
            played[size_t(i)] = true;
            EXPECT_EQ(hints.progress().stepsMade(), int(n) + 1) << "step " << i + 1;
        }
        EXPECT_EQ(hints.progress().state(), PlanProgress::State::Done) << hints.progress().leftBecause();
        for (int f = 0; f < 25 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::LevelComplete;
             ++f)
            game.Step();
        EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::LevelComplete) << GetParam();
        EXPECT_FALSE(gc->alreadyFailed);
        EXPECT_GE(gc->movesCount, 0);
    }
}

// The shipped levels whose plans hold an any-order group.
std::vector<std::string> GroupedLevels() {
    std::vector<std::string> out;
    for (const std::string& level : tether::testing::GameSceneLevels())
        if (tether::testing::ReadSource("assets/levels/plans/" + level + ".json").find("\"anyOrder\"") !=
            std::string::npos)
            out.push_back(level);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, GroupReplay, ::testing::ValuesIn(GroupedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

std::vector<std::string> PlannedLevels() {
    std::vector<std::string> out;
    for (const std::string& level : tether::testing::GameSceneLevels()) out.push_back(level);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PlanReplay, ::testing::ValuesIn(PlannedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
