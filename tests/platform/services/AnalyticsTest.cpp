/*
 * Follows analytics calls from PublisherAnalytics and EventAnalytics into a shared
 * AnalyticsOutput, which turns each into one JSON line for the journal file, the log, attached
 * sinks and an optional transport. ReportLevelThreeCompleted and kLevelThreeLines are a matched
 * pair, a script of calls and the lines it must yield, and several tests compare a different
 * destination against them. Other tests cover remote config, its callbacks, credentials and
 * failing files. Recorders have to exist before the calls they capture, and files and environment
 * variables have to be in place before the output or service that reads them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AnalyticsOutput.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/PublisherAnalytics.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, so a journal or settings file from one test cannot reach
// another. The journal member is just the path; SetUp does not create that file.
class AnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tether_analytics_XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in the buffer it is given, so the pattern must be
        // writable and is copied to folder only afterwards. A fatal failure here keeps the test
        // body from running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        journal = (fs::path(folder) / "analytics.jsonl").string();
    }
    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown. Symlinks are removed themselves, not their targets, which matters for the test
        // that links the journal to a device.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Opens the file anew on each call, so it sees just what has already left the writer's
    // buffers. A missing journal gives an empty vector, and the newline that ends the last line
    // adds no extra entry.
    std::vector<std::string> JournalLines() const {
        std::vector<std::string> lines;
        std::ifstream in(journal);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        // The stream is a temporary, closed at the end of this statement, so the text can be read
        // back as soon as the method returns. Opening truncates, which lets loops reuse one file
        // name for successive cases.
        std::ofstream(fs::path(folder) / name, std::ios::binary) << text;
    }

    std::string folder;
    std::string journal;
};

// The calls of one completed level, as the boot object makes them.
void ReportLevelThreeCompleted(PublisherAnalytics& publisher, EventAnalytics& events) {
    // Nine calls, in the same order as the nine entries of kLevelThreeLines; a change to a call or
    // an argument here needs the same change there.
    events.Initialize();
    publisher.GameStarted("3");
    events.CustomEvent("level_started", "levelNum=3;TimeInApp=0;");
    events.ProgressionEvent(ProgressionStatus::Started, "Levels", "level_03");
    publisher.GameFinished(true, 3.0f);
    events.CustomEvent("level_complete", "levelNum=3;TimeInApp=42;");
    events.ProgressionEvent(ProgressionStatus::Completed, "Levels", "level_03");
    // A failed finish follows the completed one, so both values of the flag are covered. 3 and 105
    // are exact in a float, which keeps their JSON text at 3.0 and 105.0 without rounding digits.
    publisher.GameFinished(false, 105.0f);
    events.ProgressionEvent(ProgressionStatus::Failed, "Levels", "level_0105");
}

// Compared as plain text, so key order is part of the expectation: service, call, then the
// arguments. Entries carry no newline, because the log and the sinks receive the line without one.
const std::vector<std::string> kLevelThreeLines = {
    R"({"service":"events","call":"initialize"})",
    R"({"service":"publisher","call":"game_started","level":"3"})",
    R"({"service":"events","call":"custom","name":"level_started","payload":"levelNum=3;TimeInApp=0;"})",
    R"({"service":"events","call":"progression","status":"started","environment":"Levels","stage":"level_03"})",
    R"({"service":"publisher","call":"game_finished","completed":true,"score":3.0})",
    R"({"service":"events","call":"custom","name":"level_complete","payload":"levelNum=3;TimeInApp=42;"})",
    R"({"service":"events","call":"progression","status":"completed","environment":"Levels","stage":"level_03"})",
    R"({"service":"publisher","call":"game_finished","completed":false,"score":105.0})",
    R"({"service":"events","call":"progression","status":"failed","environment":"Levels","stage":"level_0105"})",
};

TEST_F(AnalyticsTest, EachCallIsOneFlushedJsonLineInTheJournalAndTheLog) {
    // Listens from before Create, so the exact comparison at the end also shows that opening a
    // usable folder logs nothing.
    RecordingLogSink log;
    auto output = AnalyticsOutput::Create(folder);
    ASSERT_TRUE(output->journalStatus()) << output->journalStatus().error();
    PublisherAnalytics publisher(output);
    EventAnalytics events(output);
    ReportLevelThreeCompleted(publisher, events);

    // Read while the output is still open: every line is on disk as soon as its call returns.
    const std::vector<std::string> lines = JournalLines();
    EXPECT_EQ(lines, kLevelThreeLines);
    for (const std::string& line : lines) {
        // The null is the unused parser callback and false turns exceptions off; malformed text
        // then comes back as a discarded value that the next check can report with its line.
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << line;
        EXPECT_TRUE(parsed.is_object()) << line;
    }
    std::vector<std::string> expectedLog;
    for (const std::string& line : kLevelThreeLines) expectedLog.push_back("analytics: " + line);
    EXPECT_EQ(log.lines, expectedLog);
}

TEST_F(AnalyticsTest, JournalIsAppendedAcrossRuns) {
    {
        // The block releases the first output before the second is created, standing for a
        // finished run. Opening the journal with truncation would lose the level "0" line.
        auto output = AnalyticsOutput::Create(folder);
        PublisherAnalytics(output).GameStarted("0");
    }
    auto output = AnalyticsOutput::Create(folder);
    PublisherAnalytics(output).GameStarted("1");
    const std::vector<std::string> expected = {
        R"({"service":"publisher","call":"game_started","level":"0"})",
        R"({"service":"publisher","call":"game_started","level":"1"})",
    };
    EXPECT_EQ(JournalLines(), expected);
}

TEST_F(AnalyticsTest, RecordingSinkKeepsEveryCallWithItsArguments) {
    auto output = AnalyticsOutput::Create("");
    PublisherAnalytics publisher(output);
    EventAnalytics events(output);
    // Constructing the sink with the output is what attaches it, so it has to come before the
    // calls it should record.
    RecordingAnalyticsSink record(output);
    ReportLevelThreeCompleted(publisher, events);

    EXPECT_EQ(record.lines, kLevelThreeLines);
    ASSERT_EQ(record.calls.size(), kLevelThreeLines.size());
    const std::vector<AnalyticsCall> finished = record.Of(AnalyticsCallKind::GameFinished);
    // Fatal, because the checks below index both elements.
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_TRUE(finished[0].completed);
    EXPECT_EQ(finished[0].score, 3.0f);
    EXPECT_FALSE(finished[1].completed);
    EXPECT_EQ(finished[1].score, 105.0f);
    EXPECT_EQ(finished[1].service(), AnalyticsService::Publisher);
    EXPECT_EQ(record.Of(AnalyticsCallKind::GameStarted).at(0).levelName, "3");
    // Index 1 is the second custom event of the script; at() throws if it is absent, where plain
    // indexing would be undefined.
    const AnalyticsCall custom = record.Of(AnalyticsCallKind::CustomEvent).at(1);
    EXPECT_EQ(custom.name, "level_complete");
    EXPECT_EQ(custom.payload, "levelNum=3;TimeInApp=42;");
    const std::vector<AnalyticsCall> progression = record.Of(AnalyticsCallKind::ProgressionEvent);
    ASSERT_EQ(progression.size(), 3u);
    EXPECT_EQ(progression[2].status, ProgressionStatus::Failed);
    EXPECT_EQ(progression[2].environment, "Levels");
    EXPECT_EQ(progression[2].stage, "level_0105");
    EXPECT_EQ(record.Count(AnalyticsCallKind::Initialize), 1);

    // A sink that is gone hears nothing more, and the output does not touch it (ASan would tell).
    {
        // Attached for one call: it hears "a", then its destructor must detach it before "b" is
        // sent.
        RecordingAnalyticsSink shortLived(output);
        events.CustomEvent("a", "");
        EXPECT_EQ(shortLived.calls.size(), 1u);
    }
    events.CustomEvent("b", "");
    // The longer-lived sink heard both extra events: 9 + 2 = 11 calls.
    EXPECT_EQ(record.calls.size(), kLevelThreeLines.size() + 2);
}

TEST_F(AnalyticsTest, SinkMayOutliveTheServicesAndTheirOutput) {
    // Declared outside the block so that the sink survives the local handle to the output and the
    // temporary service.
    std::unique_ptr<RecordingAnalyticsSink> record;
    {
        auto output = AnalyticsOutput::Create("");
        record = std::make_unique<RecordingAnalyticsSink>(output);
        EventAnalytics(output).CustomEvent("level_restart", "levelNum=1;TimeInApp=5;");
    }
    ASSERT_EQ(record->calls.size(), 1u);
    // Destroys the sink explicitly after the block's own reference to the output is gone, so
    // detaching must not depend on someone else keeping the output alive.
    record.reset();
}

TEST_F(AnalyticsTest, TextThatIsNotUtf8IsWrittenAsValidJson) {
    auto output = AnalyticsOutput::Create(folder);
    // Neither 0xFF nor 0xFE can occur in UTF-8. Each is replaced by its own U+FFFD, encoded as EF
    // BF BD, so two bad bytes become six valid ones and the text around them is kept.
    EventAnalytics(output).CustomEvent("level_step", "missionName=\xff\xfe;");
    const std::vector<std::string> lines = JournalLines();
    ASSERT_EQ(lines.size(), 1u);
    const auto parsed = nlohmann::json::parse(lines[0], nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << lines[0];
    EXPECT_EQ(parsed["payload"], "missionName=\xEF\xBF\xBD\xEF\xBF\xBD;");
}

TEST_F(AnalyticsTest, UnwritableDataFolderKeepsTheGameRunning) {
    const std::string plainFile = (fs::path(folder) / "not a folder").string();
    WriteFile("not a folder", "x");
    // Two ways for the folder to be unusable: the path is itself a regular file, or its parent is
    // one.
    for (const std::string& where : {plainFile, plainFile + "/below"}) {
        SCOPED_TRACE(where);
        RecordingLogSink log;
        auto output = AnalyticsOutput::Create(where);
        EXPECT_FALSE(output->journalStatus());
        EXPECT_NE(output->journalStatus().error().find(where), std::string::npos)
            << output->journalStatus().error();
        // The failure is logged once by Create, before any service exists; the total below builds
        // on this one line.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("analytics.jsonl"), std::string::npos) << log.lines[0];

        RecordingAnalyticsSink record(output);
        PublisherAnalytics publisher(output);
        EventAnalytics events(output);
        events.Initialize();
        publisher.GameStarted("0");
        EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.0");
        // The lookup counts as a call as well: Initialize, GameStarted and GetRemoteValue make
        // three.
        EXPECT_EQ(record.calls.size(), 3u);
        EXPECT_EQ(log.lines.size(), 4u);  // the report, then one line per call
    }
}

// A journal that stops taking writes (a full disk) is reported once; the calls still reach the log.
TEST_F(AnalyticsTest, JournalThatFailsWhileRunningIsReportedOnce) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand in for a full disk";
    // Writes to /dev/full fail with "no space left" although opening it succeeds, so the error
    // appears during a call, not in Create. The link must exist before the output opens the
    // journal.
    fs::create_symlink("/dev/full", journal);
    RecordingLogSink log;
    auto output = AnalyticsOutput::Create(folder);
    RecordingAnalyticsSink record(output);
    PublisherAnalytics publisher(output);
    publisher.GameStarted("0");
    publisher.GameStarted("1");
    EXPECT_FALSE(output->journalStatus());
    EXPECT_EQ(record.calls.size(), 2u);
    int reports = 0;
    for (const std::string& line : log.lines)
        reports += line.find("cannot write " + journal) != std::string::npos;
    EXPECT_EQ(reports, 1);
    // The second call comes after the journal has failed, so finding it shows that logging does
    // not depend on the journal.
    EXPECT_TRUE(log.Contains(R"(analytics: {"service":"publisher","call":"game_started","level":"1"})"));
}

TEST_F(AnalyticsTest, RemoteValueIsTheDefaultUntilOneArrives) {
    auto output = AnalyticsOutput::Create("");
    RecordingAnalyticsSink record(output);
    EventAnalytics events(output);
    events.Initialize();
    EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.0");

    int updates = 0;
    // A null owner ties the subscription to no object's lifetime. The lookup inside the callback
    // would return "0.0" if callbacks ran before the new values were stored.
    events.SubscribeRemoteConfigUpdated(nullptr, [&] {
        ++updates;
        EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.75") << "values are in place before the callback";
    });
    events.ApplyRemoteConfig({{"range", "0.75"}});
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.75");
    EXPECT_EQ(events.GetRemoteValue("other", "x"), "x");
    // An empty set of values neither runs the callback nor records a call, so the "other" lookup
    // is still the last line when it is checked below.
    events.ApplyRemoteConfig({});  // nothing arrived: no update
    EXPECT_EQ(updates, 1);

    const AnalyticsCall lookup = record.Of(AnalyticsCallKind::RemoteValue).back();
    EXPECT_EQ(lookup.key, "other");
    EXPECT_EQ(lookup.defaultValue, "x");
    EXPECT_EQ(lookup.value, "x");
    EXPECT_EQ(record.lines[record.lines.size() - 1],
              R"({"service":"events","call":"remote_value","key":"other","default":"x","value":"x"})");
    EXPECT_EQ(record.Of(AnalyticsCallKind::RemoteConfigUpdated).size(), 1u);
}

TEST_F(AnalyticsTest, RemoteConfigFileIsReadWhenTheServiceStarts) {
    // One entry per JSON kind: text is taken as it is, the number and the boolean become "3" and
    // "true", while the list and the null are skipped with a log message. A rejected entry does
    // not discard its neighbours.
    WriteFile("remote_config.json", R"({"range": "0.5", "count": 3, "on": true, "list": [1], "gone": null})");
    RecordingLogSink log;
    auto output = AnalyticsOutput::Create(folder);
    EventAnalytics events(output);
    int updates = 0;
    // Subscribed before Initialize because the file is read and announced inside that call. The
    // count of 1 shows one callback for the whole file, not one per key.
    events.SubscribeRemoteConfigUpdated(nullptr, [&] { ++updates; });
    EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.0") << "not read before Initialize";
    events.Initialize();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.5");
    EXPECT_EQ(events.GetRemoteValue("count", ""), "3");
    EXPECT_EQ(events.GetRemoteValue("on", ""), "true");
    EXPECT_EQ(events.GetRemoteValue("list", "d"), "d");
    EXPECT_EQ(events.GetRemoteValue("gone", "d"), "d");
    const std::string path = (fs::path(folder) / "remote_config.json").string();
    EXPECT_TRUE(log.Contains(path + ": \"list\": expected text"));
    EXPECT_TRUE(log.Contains(path + ": \"gone\": expected text"));
}

TEST_F(AnalyticsTest, BrokenRemoteConfigFileLeavesTheDefaults) {
    // Cut-off text and an empty file both fail to parse; the array is valid JSON of the wrong
    // shape and so gets a different complaint.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"range\": ", "not valid JSON"},
        {"[\"range\", \"0.5\"]", "expected an object"},
        {"", "not valid JSON"},
    };
    for (const auto& [text, complaint] : cases) {
        SCOPED_TRACE(text);
        WriteFile("remote_config.json", text);
        RecordingLogSink log;
        // A fresh output and service per case, so no value from an earlier turn can answer the
        // lookup below.
        auto output = AnalyticsOutput::Create(folder);
        EventAnalytics events(output);
        int updates = 0;
        events.SubscribeRemoteConfigUpdated(nullptr, [&] { ++updates; });
        events.Initialize();
        EXPECT_EQ(updates, 0);
        EXPECT_EQ(events.GetRemoteValue("range", "0.0"), "0.0");
        EXPECT_TRUE(log.Contains((fs::path(folder) / "remote_config.json").string() + ": " + complaint));
    }
}

// Deriving from Referenceable is what allows it to be passed as an owner, whose destruction ends
// the subscription.
struct Owner : Referenceable {
    void OnConfig() { ++calls; }
    int calls = 0;
};

TEST_F(AnalyticsTest, UpdateCallbacksEndWithTheirOwnerOrTheirToken) {
    auto output = AnalyticsOutput::Create("");
    EventAnalytics events(output);
    std::vector<std::string> order;

    auto owner = std::make_unique<Owner>();
    Owner kept;
    // The returned token is dropped on purpose of the test: destroying the owner is the way this
    // one ends. The next subscription uses the member function form, and the third has no owner
    // and relies on its token.
    events.SubscribeRemoteConfigUpdated(owner.get(), [&] { order.push_back("owned"); });
    events.SubscribeRemoteConfigUpdated(&kept, &Owner::OnConfig);
    const SubscriptionToken token =
        events.SubscribeRemoteConfigUpdated(nullptr, [&] { order.push_back("token"); });
    EXPECT_EQ(events.RemoteConfigSubscriberCount(), 3u);

    events.ApplyRemoteConfig({{"range", "1"}});
    // Callbacks run in the order they were subscribed. The member function one sits between these
    // two but counts in kept.calls, so it leaves no entry here.
    EXPECT_EQ(order, (std::vector<std::string>{"owned", "token"}));
    EXPECT_EQ(kept.calls, 1);

    owner.reset();
    events.UnsubscribeRemoteConfigUpdated(token);
    // Three subscribers, less one whose owner died and one removed by token, leaves the one owned
    // by kept.
    EXPECT_EQ(events.RemoteConfigSubscriberCount(), 1u);
    events.ApplyRemoteConfig({{"range", "2"}});
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(kept.calls, 2);
}

TEST_F(AnalyticsTest, SubscribingAndUnsubscribingInsideACallback) {
    auto output = AnalyticsOutput::Create("");
    EventAnalytics events(output);
    std::vector<std::string> order;
    // Captured by reference because the token exists only after the second subscription, which is
    // made after this lambda. Zero stands for "not subscribed yet".
    SubscriptionToken second = 0;
    events.SubscribeRemoteConfigUpdated(nullptr, [&] {
        order.push_back("first");
        // Runs on both updates, so the second time it passes a token that has already been
        // removed, which must have no effect.
        if (second != 0) events.UnsubscribeRemoteConfigUpdated(second);
        // The size is 1 only during the first update, so "added" is subscribed once; on the second
        // update it is 2 at this point.
        if (order.size() == 1)
            events.SubscribeRemoteConfigUpdated(nullptr, [&] { order.push_back("added"); });
    });
    second = events.SubscribeRemoteConfigUpdated(nullptr, [&] { order.push_back("second"); });

    events.ApplyRemoteConfig({{"k", "1"}});  // second removed by first before its turn; added waits
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    events.ApplyRemoteConfig({{"k", "2"}});
    // The second update runs "first" again and then "added", which was subscribed too late to run
    // in the first one.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first", "added"}));
}

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // A null value means the variable is unset for the scope, which differs from setting it to an
    // empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change below, since setenv or unsetenv may invalidate
        // the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Not copied, so the name must outlive this object; the destructor uses it again.
    const char* name_;
    std::string old_;
    // Tells a variable that was set but empty from one that was absent, so the destructor restores
    // the right state.
    bool hadOld_ = false;
};

TEST_F(AnalyticsTest, CredentialsComeFromSettingsAndAreNeverWrittenOut) {
    const char* kId = "app-id-3f9a1c";
    const char* kKey = "secret-key-77d0e2";
    struct Case {
        const char* name;
        const char* envId;
        const char* envKey;
        const char* file;
    };
    // The last row mixes sources: the ID is in both places and the environment wins over
    // "ignored", while the key, unset in the environment, comes from the file. The choice is made
    // per field.
    const Case cases[] = {
        {"environment", kId, kKey, nullptr},
        {"settings file", nullptr, nullptr,
         R"({"applicationId": "app-id-3f9a1c", "accessKey": "secret-key-77d0e2"})"},
        {"one of each", kId, nullptr, R"({"applicationId": "ignored", "accessKey": "secret-key-77d0e2"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows with a null also clear the variable, so values in the environment of whoever runs
        // the tests cannot change the result.
        ScopedEnv id(AnalyticsCredentials::kApplicationIdVariable, c.envId);
        ScopedEnv key(AnalyticsCredentials::kAccessKeyVariable, c.envKey);
        // Clears the previous row's file, as the first row needs none and Create reads whatever it
        // finds.
        fs::remove(fs::path(folder) / "analytics_settings.json");
        if (c.file) WriteFile("analytics_settings.json", c.file);
        // The journal is appended to, so without this the scan below would also cover lines from
        // earlier rows.
        fs::remove(journal);

        RecordingLogSink log;
        auto output = AnalyticsOutput::Create(folder);
        EXPECT_EQ(output->credentials().applicationId, kId);
        EXPECT_EQ(output->credentials().accessKey, kKey);
        EventAnalytics events(output);
        events.Initialize();
        events.CustomEvent("level_started", "levelNum=0;TimeInApp=0;");
        // Scans everything logged since before Create, so messages from loading the credentials
        // are covered as well as the calls.
        for (const std::string& line : log.lines) {
            EXPECT_EQ(line.find(kId), std::string::npos) << line;
            EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        }
        for (const std::string& line : JournalLines()) {
            EXPECT_EQ(line.find(kId), std::string::npos) << line;
            EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        }
    }
}

TEST_F(AnalyticsTest, BrokenSettingsFileIsNamedWithoutItsContents) {
    // With both variables cleared, the settings file is the sole source, and its errors decide the
    // outcome.
    ScopedEnv id(AnalyticsCredentials::kApplicationIdVariable, nullptr);
    ScopedEnv key(AnalyticsCredentials::kAccessKeyVariable, nullptr);
    const std::string path = (fs::path(folder) / "analytics_settings.json").string();
    // Both texts contain "leaky-id": first beside a key of the wrong type, then in JSON that
    // breaks off after it. The log line must name the file and the problem without quoting that
    // value.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"applicationId": "leaky-id", "accessKey": 5})", "accessKey: expected text"},
        {R"({"applicationId": "leaky-id", )", "not valid JSON"},
    };
    for (const auto& [text, complaint] : cases) {
        SCOPED_TRACE(text);
        WriteFile("analytics_settings.json", text);
        RecordingLogSink log;
        const AnalyticsCredentials c = AnalyticsCredentials::Load(folder);
        EXPECT_FALSE(c.complete());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(path + ": " + complaint), std::string::npos) << log.lines[0];
        EXPECT_EQ(log.lines[0].find("leaky-id"), std::string::npos) << log.lines[0];
    }
}

class CountingTransport : public AnalyticsTransport {
  public:
    // Keeps a reference to the caller's vector, because the output takes ownership of the
    // transport and the test has no way back to it.
    explicit CountingTransport(std::vector<std::string>& sent) : sent_(sent) {}
    // Copies the text into a string, so the recorded lines do not depend on how long the view
    // stays valid.
    void Send(const AnalyticsCall&, std::string_view line) override { sent_.emplace_back(line); }

  private:
    std::vector<std::string>& sent_;
};

TEST_F(AnalyticsTest, TransportReceivesEveryCall) {
    // Declared before the output so that it is destroyed after it, and the transport's reference
    // stays valid for as long as the transport can exist.
    std::vector<std::string> sent;
    auto output = AnalyticsOutput::Create("");
    output->SetTransport(std::make_unique<CountingTransport>(sent));
    PublisherAnalytics publisher(output);
    EventAnalytics events(output);
    ReportLevelThreeCompleted(publisher, events);
    EXPECT_EQ(sent, kLevelThreeLines);
}

TEST_F(AnalyticsTest, GameCodeFindsTheServicesThroughItsWorld) {
    auto output = AnalyticsOutput::Create("");
    RecordingAnalyticsSink record(output);
    World world;
    // The world owns both services, and they are found again below by type alone. They share one
    // output, so the lines keep the order of the calls across services.
    world.AddSystem(std::make_unique<PublisherAnalytics>(output));
    world.AddSystem(std::make_unique<EventAnalytics>(output));
    // The sink is already attached here, so the exact comparison below also shows that a step
    // makes no analytics calls of its own.
    world.Step(1.0 / 60.0);
    ReportLevelThreeCompleted(*world.GetSystem<PublisherAnalytics>(), *world.GetSystem<EventAnalytics>());
    EXPECT_EQ(record.lines, kLevelThreeLines);
}

}  // namespace
}  // namespace tether
