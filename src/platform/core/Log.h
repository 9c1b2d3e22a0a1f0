#pragma once
// Engine log: plain text lines sent to every registered sink (the log file, a test's recording).
//
// Two kinds of line: Write is for warnings and errors, which also go to stderr; Info is for
// diagnostics (a collider entering a trigger, a haptic pulse, an analytics call), which reach stderr
// only in verbose mode (--verbose). Sinks get both.
//
// Contract: Write and Info are synchronous and run on the main thread. Sinks are owned by the caller that
// adds them and must be removed (RemoveSink) before they are destroyed.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tether {

// `text` as an error message quotes it: whole up to kExcerptMax bytes, else its start and "...", cut
// between UTF-8 characters (a megabyte of bad input is never echoed whole).
constexpr size_t kExcerptMax = 80;
std::string Excerpt(std::string_view text);

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(std::string_view line) = 0;
};

class Log {
  public:
    // A warning or an error.
    static void Write(std::string_view line);
    // A diagnostic.
    static void Info(std::string_view line);
    static void AddSink(LogSink* sink);
    static void RemoveSink(LogSink* sink);
    // When true (the default), lines also go to stderr whatever sinks are registered.
    static void SetEchoToStderr(bool echo);
    // When true, diagnostics go to stderr too. Off by default.
    static void SetVerbose(bool verbose);
    static bool IsVerbose();
};

// Appends every line to a file; the file is flushed after each line so that a crash keeps the log.
class FileLogSink : public LogSink {
  public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(std::string_view line) override;

  private:
    std::FILE* file_ = nullptr;
};

// Keeps every line for tests. Registers itself on construction and removes itself on destruction.
class RecordingLogSink : public LogSink {
  public:
    RecordingLogSink();
    ~RecordingLogSink() override;
    RecordingLogSink(const RecordingLogSink&) = delete;
    RecordingLogSink& operator=(const RecordingLogSink&) = delete;
    void Write(std::string_view line) override { lines.emplace_back(line); }
    bool Contains(std::string_view text) const;
    int Count(std::string_view line) const;
    int CountStartingWith(std::string_view prefix) const;
    std::vector<std::string> lines;
};

}  // namespace tether
