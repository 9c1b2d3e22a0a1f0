#pragma once
// Engine log: plain text lines sent to every registered sink.
//
// Contract: Log::Write is synchronous and runs on the main thread. Sinks are owned by the caller that
// adds them and must be removed (RemoveSink) before they are destroyed. With no sink added, lines go
// to stderr.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tether {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(std::string_view line) = 0;
};

class Log {
public:
    static void Write(std::string_view line);
    static void AddSink(LogSink* sink);
    static void RemoveSink(LogSink* sink);
    // When true (the default), lines also go to stderr whatever sinks are registered.
    static void SetEchoToStderr(bool echo);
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
    std::vector<std::string> lines;
};

}  // namespace tether
