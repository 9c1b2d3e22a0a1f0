/*
 * Drives the haptics service through its public calls and checks four outputs against each other:
 * the recorded pulses, the log lines, the vibrator callback and the rumbles sent to a controller.
 * SDL's virtual joystick stands in for hardware, with a callback that stores the motor strengths
 * it receives. The controller subsystem is state of the whole process, so the tests that start it
 * also shut it down, and the last test depends on that. Pads and services must outlive neither
 * their attachment nor the order of shutdown each test sets up.
 */
#include "platform/services/Haptics.h"

// The module links SDL privately; its headers are reached through their folder here.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tether {
namespace {

using P = HapticPulse;

TEST(HapticsTest, EachPulseIsLoggedAndRecordedInOrder) {
    RecordingLogSink log;
    Haptics haptics;
    haptics.Success();
    haptics.Failure();
    haptics.LightImpact();
    haptics.MediumImpact();
    haptics.LightImpact();
    // The second field says whether haptics were switched on at the time of the pulse, not whether
    // a device received it: it is true here although no rumble is sent.
    const std::vector<HapticRecord> expected = {{P::Success, true},
                                                {P::Failure, true},
                                                {P::LightImpact, true},
                                                {P::MediumImpact, true},
                                                {P::LightImpact, true}};
    EXPECT_EQ(haptics.pulses(), expected);
    const std::vector<std::string> lines = {"haptic: success", "haptic: failure", "haptic: light impact",
                                            "haptic: medium impact", "haptic: light impact"};
    EXPECT_EQ(log.lines, lines);
    // Headless: the controller subsystem is not initialised, so nothing reaches a device.
    EXPECT_EQ(haptics.rumblesSent(), 0);
}

TEST(HapticsTest, SwitchedOffPulsesAreStillRecordedButNotFelt) {
    RecordingLogSink log;
    Haptics haptics;
    haptics.SetEnabled(false);
    haptics.Success();
    haptics.MediumImpact();
    haptics.SetEnabled(true);
    haptics.Failure();
    // The flag is fixed when a pulse is played, so switching back on leaves the two earlier
    // records false.
    const std::vector<HapticRecord> expected = {
        {P::Success, false}, {P::MediumImpact, false}, {P::Failure, true}};
    EXPECT_EQ(haptics.pulses(), expected);
    const std::vector<std::string> lines = {"haptic: success (off)", "haptic: medium impact (off)",
                                            "haptic: failure"};
    EXPECT_EQ(log.lines, lines);
}

// A host's own motor (a phone's, through its browser) gets the felt pulses only, in order.
TEST(HapticsTest, TheVibratorGetsFeltPulsesOnly) {
    Haptics haptics;
    std::vector<HapticPulse> vibrated;
    haptics.Success();  // before there is a vibrator: nothing to send it to
    haptics.SetVibrator([&](HapticPulse p) { vibrated.push_back(p); });
    haptics.MediumImpact();
    haptics.SetEnabled(false);
    haptics.Failure();
    haptics.SetEnabled(true);
    haptics.Failure();
    haptics.LightImpact();
    // Five pulses are played and three arrive: the first came before the callback was set, and the
    // first Failure fell while haptics were off.
    const std::vector<HapticPulse> expected = {P::MediumImpact, P::Failure, P::LightImpact};
    EXPECT_EQ(vibrated, expected);
    EXPECT_EQ(haptics.pulses().size(), 5u) << "every pulse is still recorded";
}

TEST(HapticsTest, RecordStaysBoundedAndKeepsTheNewestPulses) {
    // The loop would otherwise echo more than kRecordLimit lines to stderr. The setting is static,
    // so it is turned back on before the checks.
    Log::SetEchoToStderr(false);
    Haptics haptics;
    for (size_t i = 0; i < Haptics::kRecordLimit + 10; ++i) haptics.LightImpact();
    haptics.Failure();
    Log::SetEchoToStderr(true);
    // Only a range is required, from half the limit to the limit, which leaves the service free to
    // drop old records in batches.
    EXPECT_LE(haptics.pulses().size(), Haptics::kRecordLimit);
    EXPECT_GE(haptics.pulses().size(), Haptics::kRecordLimit / 2);
    EXPECT_EQ(haptics.pulses().back(), (HapticRecord{P::Failure, true}));
}

// A virtual game controller that records the rumbles SDL hands it.
struct VirtualPad {
    // Static because SDL takes a plain C function pointer; the pad comes back through userdata.
    // Returning 0 reports success to SDL.
    static int OnRumble(void* self, Uint16 low, Uint16 high) {
        static_cast<VirtualPad*>(self)->rumbles.emplace_back(low, high);
        return 0;
    }
    void Attach() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        // SDL keeps this address, so the pad must stay in place until it is detached or the
        // subsystem is shut down.
        desc.userdata = this;
        desc.Rumble = &VirtualPad::OnRumble;
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_GameControllerUpdate();
    }
    void Detach() {
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        SDL_GameControllerUpdate();
    }
    int index = -1;
    std::vector<std::pair<Uint16, Uint16>> rumbles;
};

TEST(HapticsTest, FeltPulsesRumbleAnAttachedControllerWithTheirOwnPattern) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    RecordingLogSink log;
    {
        // The inner block destroys the service and both pads before the subsystem is shut down
        // below.
        Haptics haptics;
        haptics.Success();  // no controller yet: recorded, nothing sent
        EXPECT_EQ(haptics.rumblesSent(), 0);

        VirtualPad pad;
        pad.Attach();
        ASSERT_TRUE(SDL_IsGameController(pad.index));
        const P all[] = {P::Success, P::Failure, P::LightImpact, P::MediumImpact};
        std::vector<std::pair<Uint16, Uint16>> expected;
        for (P pulse : all) {
            haptics.Play(pulse);
            // The expected strengths come from the service's own table, so this checks that they
            // arrive unchanged and in order, not what they are. OnRumble gets no duration, so that
            // is checked on the pattern.
            const HapticPattern p = Haptics::PatternOf(pulse);
            EXPECT_GT(p.durationMs, 0u);
            EXPECT_LE(p.durationMs, 250u) << "a pulse is short";
            expected.emplace_back(p.lowFrequency, p.highFrequency);
        }
        EXPECT_EQ(pad.rumbles, expected);
        // The four pulses can be told apart by feel.
        for (size_t i = 0; i < expected.size(); ++i)
            for (size_t j = i + 1; j < expected.size(); ++j) EXPECT_NE(expected[i], expected[j]);

        haptics.SetEnabled(false);
        haptics.Failure();
        EXPECT_EQ(pad.rumbles.size(), 4u) << "switched off: nothing felt";
        haptics.SetEnabled(true);

        // Unplugged between two pulses: the next one is dropped quietly; plugged in again, felt again.
        pad.Detach();
        haptics.LightImpact();
        // Still the four from the loop: the pulse before the pad, the one switched off and the one
        // after unplugging do not count.
        EXPECT_EQ(haptics.rumblesSent(), 4);
        VirtualPad again;
        again.Attach();
        haptics.MediumImpact();
        ASSERT_EQ(again.rumbles.size(), 1u);
        EXPECT_EQ(again.rumbles[0].second, Haptics::PatternOf(P::MediumImpact).highFrequency);
        EXPECT_EQ(haptics.rumblesSent(), 5);
        // One before the pad, four in the loop, then one each switched off, unplugged and plugged
        // in again: 1 + 4 + 3 = 8.
        EXPECT_EQ(haptics.pulses().size(), 8u);
        again.Detach();
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(HapticsTest, ControllerSubsystemShutDownUnderTheService) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    Haptics haptics;
    VirtualPad pad;
    pad.Attach();
    haptics.Success();
    EXPECT_EQ(pad.rumbles.size(), 1u);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);  // closes the controller the service holds
    haptics.Failure();                           // must neither crash nor send
    // Closing stops a running rumble (strengths 0); the failure pulse must not have arrived.
    for (size_t i = 1; i < pad.rumbles.size(); ++i)
        EXPECT_EQ(pad.rumbles[i], (std::pair<Uint16, Uint16>{0, 0}));
    EXPECT_EQ(haptics.pulses().size(), 2u);
}

TEST(HapticsTest, GameCodeFindsTheServiceThroughItsWorld) {
    World world;
    // The world takes ownership; the returned pointer is only borrowed and is valid while the
    // world keeps the system.
    Haptics* added = world.AddSystem(std::make_unique<Haptics>());
    ASSERT_EQ(world.GetSystem<Haptics>(), added);
    world.Step(1.0 / 60.0);
    world.GetSystem<Haptics>()->Success();
    EXPECT_EQ(added->pulses().size(), 1u);
}

// A window run starts the controller subsystem late, once, so that the first frame does not wait.
TEST(HapticsTest, ControllersStartAfterTheFrameAskedFor) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "another test left the subsystem running";
    World world;
    auto* haptics = world.AddSystem(std::make_unique<Haptics>());
    // With 3, steps one to three leave the subsystem alone and the fourth starts it.
    haptics->StartControllersAfter(3);
    for (int i = 0; i < 3; ++i) world.Step(1.0 / 60);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "not during the first frames";
    world.Step(1.0 / 60);
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // Shutting it down from outside shows that the start is a single event: a service that merely
    // looked for a missing subsystem would start it again in the next step.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    world.Step(1.0 / 60);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "started once, not again";
}

}  // namespace
}  // namespace tether
