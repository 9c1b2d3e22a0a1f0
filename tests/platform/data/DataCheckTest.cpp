// A component type's own data check: reported by the loader with file, object path and field once
// references are resolved, and at run time as one log line by ReportDataProblems.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "DataFixture.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"

using namespace tether;
using namespace datatest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string GaugeTemplate(const std::string& gauge, bool marker) {
    return R"({"name": "Root", "children": [{"name": "Dial", "components": [)" +
           std::string(marker ? R"({"type": "Marker"}, )" : "") + R"({"type": "Gauge", )" + gauge +
           R"(}]}, {"name": "Needle"}]})";
}

TEST(DataCheck, TypeChecksNameFileObjectAndFieldOfEachProblem) {
    struct Case {
        std::string gauge;
        bool marker;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {R"("target": "Root/Needle", "steps": 10)", true, {}},
        {R"("target": "Root/Needle", "steps": 11)",
         true,
         {"assets/levels/g.json: Root/Dial: steps: must be 1 to 10, not 11"}},
        {R"("target": "Root/Needle", "steps": 0)",
         false,
         {"assets/levels/g.json: Root/Dial: steps: must be 1 to 10, not 0",
          "assets/levels/g.json: Root/Dial: marker: the object carries no Marker"}},
        // A required reference left out is the loader's own error; the type's check still runs.
        {R"("steps": 3)", true, {"assets/levels/g.json: Root/Dial: target: missing (required by Gauge)"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        World w;
        DataLoader& l = InstallDataLoader(w, TestSources());
        l.SetFileText("levels/g.json", GaugeTemplate(cases[i].gauge, cases[i].marker));
        DataErrors e;
        l.LoadTemplate("levels/g.json", e);
        EXPECT_EQ(e.lines(), cases[i].expected) << "case " << i;
    }
}

TEST_F(DataTest, TypeCheckSeesResolvedReferencesAndSiblingsAddedLaterInTheEntry) {
    // The Marker comes after the Gauge in the list: the check runs once the whole file is built.
    File(
        "levels/late.json",
        R"({"name": "Root", "children": [{"name": "Dial", "components": [{"type": "Gauge", "target": "Root/Needle"}, )"
        R"({"type": "Marker"}]}, {"name": "Needle"}]})");
    EXPECT_THAT(TemplateErrors("levels/late.json"), IsEmpty());
}

TEST(DataCheckAtRunTime, BrokenComponentWritesOneLineNamingItsPathAndEveryField) {
    World world;
    RecordingLogSink log;
    GameObject* parent = world.CreateObject("Level");
    GameObject* dial = world.CreateObject("Dial", &parent->transform());
    auto* gauge = dial->AddComponent<Gauge>();
    gauge->steps = 12;
    EXPECT_TRUE(ReportDataProblems(*gauge));
    EXPECT_THAT(log.lines,
                ElementsAre("Gauge on Level/Dial: target: missing; steps: must be 1 to 10, not 12; "
                            "marker: the object carries no Marker; stays inert"));

    log.lines.clear();
    dial->AddComponent<Marker>();
    gauge->target = parent;
    gauge->steps = 1;
    EXPECT_FALSE(ReportDataProblems(*gauge));
    EXPECT_THAT(log.lines, IsEmpty());

    // A reference whose object has been destroyed reads as missing.
    GameObject* needle = world.CreateObject("Needle");
    gauge->target = needle;
    world.Destroy(needle);
    world.Step(1.0 / 60.0);
    EXPECT_TRUE(ReportDataProblems(*gauge));
    EXPECT_THAT(log.lines, ElementsAre("Gauge on Level/Dial: target: missing; stays inert"));
}

}  // namespace
