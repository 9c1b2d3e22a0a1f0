// The log's two kinds of line and where each goes; quoting bad input in messages; muting a library's
// own stderr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/MutedStderr.h"
#include "platform/core/QuitSignal.h"

namespace tether {
namespace {

// The web build's dup reopens a file by its path, and its stderr under node has none: dup(2) fails there
// (MutedStderr then leaves stderr as it is).
#if defined(__EMSCRIPTEN__)
#define TETHER_SKIP_WITHOUT_DESCRIPTOR_COPIES() \
    GTEST_SKIP() << "file descriptor 2 cannot be copied here, so it cannot be captured and put back"
#else
#define TETHER_SKIP_WITHOUT_DESCRIPTOR_COPIES() (void)0
#endif

// Collects what is written to file descriptor 2 while it lives.
class StderrCapture {
  public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { Stop(); }
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
            std::rewind(file_);
            char buf[4096];
            size_t n = 0;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
            std::fclose(file_);
        }
        return text_;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

TEST(Log, DiagnosticsGoToTheSinksAndToStderrOnlyWhenVerbose) {
    TETHER_SKIP_WITHOUT_DESCRIPTOR_COPIES();
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        RecordingLogSink sink;
        Log::SetVerbose(verbose);
        StderrCapture capture;
        Log::Info("Cell (BoxCollider)");
        Log::Write("save store: cannot write");
        const std::string err = capture.Stop();
        Log::SetVerbose(false);
        EXPECT_EQ(sink.lines, (std::vector<std::string>{"Cell (BoxCollider)", "save store: cannot write"}));
        EXPECT_NE(err.find("save store: cannot write\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("Cell (BoxCollider)") != std::string::npos, verbose) << err;
    }
}

TEST(Log, ExcerptKeepsShortTextAndCutsLongTextBetweenCharacters) {
    EXPECT_EQ(Excerpt("12x"), "12x");
    EXPECT_EQ(Excerpt(std::string(kExcerptMax, 'a')), std::string(kExcerptMax, 'a'));
    const std::string cut = Excerpt(std::string(1 << 20, '7'));
    EXPECT_EQ(cut.size(), kExcerptMax);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // Two-byte characters throughout: the cut never splits one.
    std::string accents;
    while (accents.size() < 200) accents += "\xC3\xA9";
    const std::string kept = Excerpt(accents);
    EXPECT_LE(kept.size(), kExcerptMax);
    EXPECT_EQ((kept.size() - 3) % 2, 0u) << kept;
}

TEST(MutedStderr, HidesWhatIsWrittenToTheDescriptorAndRestoresIt) {
    TETHER_SKIP_WITHOUT_DESCRIPTOR_COPIES();
    StderrCapture capture;
    {
        MutedStderr muted(true);
        const char noise[] = "ALSA lib pcm.c: Unknown PCM default\n";
        EXPECT_GT(::write(STDERR_FILENO, noise, sizeof noise - 1), 0);
    }
    {
        MutedStderr notMuted(false);
        std::fputs("kept\n", stderr);
    }
    std::fputs("after\n", stderr);
    EXPECT_EQ(capture.Stop(), "kept\nafter\n");
}

// The handler only notes the signal: the process goes on to finish its frame and close down.
TEST(QuitSignal, TermAndIntAreNotedAndTheProcessGoesOn) {
    InstallQuitSignalHandlers();
    EXPECT_EQ(QuitSignalReceived(), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(QuitSignalReceived(), SIGTERM);
    InstallQuitSignalHandlers();  // the handler gives itself up after one signal; take it back
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(QuitSignalReceived(), SIGINT);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace tether
