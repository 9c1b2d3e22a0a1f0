// Plans as files (what is refused, and with which line) and where a player stands against a plan.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/LevelPlan.h"

using namespace tether;
using namespace tether::game;
using ::testing::HasSubstr;

namespace {

// Every refusal must begin with this label, and some expected texts below spell it out in full, so
// a change here has to be made there too.
constexpr const char* kLabel = "assets/levels/plans/x.json";

// For texts that must be valid. A function that returns a value cannot use an ASSERT macro, so a
// failed parse is reported with its error lines and the caller goes on with whatever plan was
// filled in.
LevelPlan Parse(const std::string& text) {
    LevelPlan plan;
    DataErrors errors;
    EXPECT_TRUE(ParseLevelPlan(text, kLabel, plan, errors)) << ::testing::PrintToString(errors.lines());
    return plan;
}

// The caller supplies the commas between several steps. Cases about a bad or absent "level" or
// "steps" field can't use this wrapper and write out the whole text.
std::string Steps(const std::string& steps) {
    return R"({"level": "levels/x.json", "steps": [)" + steps + "]}";
}

TEST(LevelPlanFile, PlansSitInAPlansFolderBesideTheirLevel) {
    EXPECT_EQ(PlanPathFor("levels/line_13.json"), "levels/plans/line_13.json");
    EXPECT_EQ(PlanPathFor("x.json"), "plans/x.json");
}

TEST(LevelPlanFile, ReadsStepsAndGroupsInFileOrder) {
    // Three entries make four steps: the any-order group is flattened in place, so steps 1 and 2
    // both carry group 1 and the last drag is step 3 in group 2. groupCount counts entries, and a
    // lone step is a group of its own.
    const LevelPlan plan = Parse(Steps(R"({"tap": "Shapes/A"},
        {"anyOrder": [{"tap": "Shapes/B"}, {"drag": "Base/Handle", "endPoint": "Base/End", "path": [[0, 1], [2.5, -3]]}]},
        {"drag": "Blue/Handle", "key": "Lock/Keys/Key", "path": [[1, 1], [1, 2]]})"));
    EXPECT_EQ(plan.level, "levels/x.json");
    // An ASSERT, since the lines below index up to steps[3].
    ASSERT_EQ(plan.steps.size(), 4u);
    EXPECT_EQ(plan.groupCount, 3);
    EXPECT_EQ(plan.steps[0].kind, PlanStep::Kind::Tap);
    EXPECT_EQ(plan.steps[0].target, "Shapes/A");
    EXPECT_EQ(plan.steps[1].group, 1);
    EXPECT_EQ(plan.steps[2].group, 1);
    EXPECT_EQ(plan.steps[2].kind, PlanStep::Kind::Drag);
    EXPECT_EQ(plan.steps[2].endPoint, "Base/End");
    ASSERT_EQ(plan.steps[2].path.size(), 2u);
    EXPECT_FLOAT_EQ(plan.steps[2].path[1].x, 2.5f);
    EXPECT_FLOAT_EQ(plan.steps[2].path[1].y, -3.0f);
    EXPECT_EQ(plan.steps[3].group, 2);
    EXPECT_EQ(plan.steps[3].key, "Lock/Keys/Key");
    // A field left out of the file reads as an empty string, which is how a key-only drag is told
    // from one that ends on a point.
    EXPECT_TRUE(plan.steps[3].endPoint.empty());
}

TEST(LevelPlanFile, RefusesWhatNoPlayCouldFollowNamingFileStepAndField) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Positions in the messages count from 0 within their own list: in the nested-group case the
    // fault is in the second entry and, inside it, the second member, hence steps[1].anyOrder[1].
    const Case cases[] = {
        {"not json", "assets/levels/plans/x.json: not a plan"},
        {R"({"level": "levels/x.json"})",
         "assets/levels/plans/x.json: steps: expected a list of at least one step"},
        {R"({"level": "levels/x.json", "steps": []})", "steps: expected a list of at least one step"},
        {R"({"steps": [{"tap": "A"}]})", "assets/levels/plans/x.json: level: expected the level's file"},
        {Steps(R"({"tap": "A", "drag": "B"})"), "steps[0]: a step is either a tap or a drag"},
        {Steps(R"({"tap": ""})"), "steps[0]: tap: expected an object path"},
        {Steps(R"({"tap": 3})"), "steps[0]: tap: expected an object path"},
        {Steps(R"({"tap": "A", "at": [0, 0]})"), "steps[0]: at: unknown field"},
        {Steps(R"({"drag": "H", "endPoint": "E"})"), "steps[0]: path: expected at least two ground points"},
        {Steps(R"({"drag": "H", "endPoint": "E", "path": [[0, 0]]})"),
         "steps[0]: path: expected at least two"},
        {Steps(R"({"drag": "H", "endPoint": "E", "path": [[0, 0], [1]]})"),
         "steps[0]: path: expected ground points"},
        {Steps(R"({"drag": "H", "path": [[0, 0], [1, 1]]})"),
         "steps[0]: a drag lets go on an end point, bumps a key, or both"},
        {Steps(R"({"tap": "A"}, {"anyOrder": [{"tap": "B"}, {"anyOrder": [{"tap": "C"}]}]})"),
         "steps[1].anyOrder[1]: anyOrder: an any-order group inside another"},
        {Steps(R"({"anyOrder": []})"), "steps[0]: anyOrder: expected a list of steps"},
    };
    for (const Case& c : cases) {
        // Plan and errors are new for each case, so the first line can't be left over from the
        // case before.
        LevelPlan plan;
        DataErrors errors;
        EXPECT_FALSE(ParseLevelPlan(c.text, kLabel, plan, errors)) << c.text;
        const auto lines = errors.lines();
        ASSERT_FALSE(lines.empty()) << c.text;
        // Only the first error line is compared, and as a substring, so an expected text may leave
        // out the label or the end of the message.
        EXPECT_THAT(lines.front(), HasSubstr(c.expected)) << c.text;
        // rfind from position 0 can match only at the very start, so a result of 0 means that the
        // line begins with the label.
        EXPECT_EQ(lines.front().rfind(kLabel, 0), 0u) << lines.front();
    }
}

// ---- progress ----

TEST(PlanProgress, StepsInOrderLeadToDoneAndAnyOtherStepLeavesThePlan) {
    const LevelPlan plan = Parse(Steps(R"({"tap": "A"}, {"tap": "A"}, {"tap": "B"})"));
    // Progress is given the plan's address, so the plan is declared first and outlives it.
    PlanProgress p(&plan);
    EXPECT_EQ(p.state(), PlanProgress::State::OnPlan);
    EXPECT_EQ(p.NextStepIndex(), 0);
    p.Turned("A");
    EXPECT_EQ(p.NextStepIndex(), 1) << "the same piece turned twice is two steps";
    p.Turned("A");
    EXPECT_EQ(p.NextStep()->target, "B");
    p.Turned("B");
    EXPECT_EQ(p.state(), PlanProgress::State::Done);
    // Past the last step there is no step to point at, so callers must check for null before
    // reading a target.
    EXPECT_EQ(p.NextStep(), nullptr);
    p.Turned("A");  // the level is being won: more turns change nothing
    EXPECT_EQ(p.state(), PlanProgress::State::Done);

    // A second progress on the same plan starts from step 0, whatever the first has done. B is a
    // step of this plan, but the third one, so turning it first leaves the plan.
    PlanProgress early(&plan);
    early.Turned("B");
    EXPECT_EQ(early.state(), PlanProgress::State::Left);
    EXPECT_EQ(early.leftBecause(), "turned B");
    EXPECT_EQ(early.NextStepIndex(), -1);
    early.Turned("A");
    EXPECT_EQ(early.state(), PlanProgress::State::Left) << "off the plan stays off it";
}

TEST(PlanProgress, AnyOrderGroupsTakeTheirStepsInEitherOrderButNotBeforeTheirTurn) {
    const LevelPlan plan = Parse(Steps(R"({"anyOrder": [{"tap": "A"}, {"tap": "B"}]},
        {"drag": "H", "endPoint": "E", "path": [[0, 0], [1, 1]]})"));
    PlanProgress p(&plan);
    // B is the group's second member. Taking it first keeps the plan, and the next step is then
    // the member still open, A, not the drag that follows the group.
    p.Turned("B");
    EXPECT_EQ(p.state(), PlanProgress::State::OnPlan);
    EXPECT_EQ(p.NextStep()->target, "A");
    p.Turned("A");
    EXPECT_EQ(p.NextStep()->target, "H");
    p.MadeValid("H", "E");
    EXPECT_EQ(p.state(), PlanProgress::State::Done);

    PlanProgress ahead(&plan);
    ahead.MadeValid("H", "E");
    EXPECT_EQ(ahead.state(), PlanProgress::State::Left) << "a later group's step before the group in turn";
}

TEST(PlanProgress, ADragIsMadeWhenItsEndPointAndItsKeyAreBothTaken) {
    const LevelPlan plan =
        Parse(Steps(R"({"drag": "H", "endPoint": "E", "key": "K", "path": [[0, 0], [1, 1]]},
        {"tap": "A"})"));
    PlanProgress p(&plan);
    // This drag names both an end point and a key. The bump is remembered but neither the index
    // nor the count moves until MadeValid brings the other half.
    p.BumpedKey("K");
    EXPECT_EQ(p.NextStepIndex(), 0) << "the key alone is half the step";
    EXPECT_EQ(p.stepsMade(), 0);
    p.MadeValid("H", "E");
    EXPECT_EQ(p.NextStepIndex(), 1);
    EXPECT_EQ(p.stepsMade(), 1);

    struct Case {
        const char* name;
        void (*act)(PlanProgress&);
    };
    // Each act runs while the drag is the step in turn. The second bump of K fails because that
    // half is already taken, and turning A fails because A is due only after the drag.
    const Case wrong[] = {
        {"another end point", [](PlanProgress& q) { q.MadeValid("H", "Other"); }},
        {"another handle", [](PlanProgress& q) { q.MadeValid("G", "E"); }},
        {"another key", [](PlanProgress& q) { q.BumpedKey("K2"); }},
        {"the key twice", [](PlanProgress& q) { q.BumpedKey("K"), q.BumpedKey("K"); }},
        {"a turn", [](PlanProgress& q) { q.Turned("A"); }},
        {"a break", [](PlanProgress& q) { q.Left("a chain broke"); }},
    };
    for (const Case& c : wrong) {
        // Leaving a plan is final, so each case needs its own progress.
        PlanProgress q(&plan);
        c.act(q);
        EXPECT_EQ(q.state(), PlanProgress::State::Left) << c.name;
        EXPECT_FALSE(q.leftBecause().empty()) << c.name;
    }
}

TEST(PlanProgress, AKeyOnlyDragIsMadeByItsBump) {
    // With no end point named, the bump is the whole step, and no MadeValid call is needed to
    // finish.
    const LevelPlan plan = Parse(Steps(R"({"drag": "H", "key": "K", "path": [[0, 0], [1, 1]]})"));
    PlanProgress p(&plan);
    p.BumpedKey("K");
    EXPECT_EQ(p.state(), PlanProgress::State::Done);
}

}  // namespace
