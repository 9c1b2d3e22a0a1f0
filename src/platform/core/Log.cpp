/*
 * Sends each log line synchronously to stderr and to the registered sinks through one shared
 * state. Both severities meet in one emit step and differ only in whether they ask for stderr.
 * Sinks are held as raw pointers, so one must be removed before it dies.
 */
#include "platform/core/Log.h"

#include <algorithm>

namespace tether {
namespace {
struct LogState {
    std::vector<LogSink*> sinks;
    bool echo = true;
    bool verbose = false;
};
LogState& State() {
    // Built on first use, so a sink constructed during static initialisation can already register.
    static LogState state;
    return state;
}

void Emit(std::string_view line, bool toStderr) {
    auto& s = State();
    if (toStderr && s.echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Indexing and rereading the size keep this loop valid if a sink's Write adds another sink and
    // the vector reallocates.
    for (size_t i = 0; i < s.sinks.size(); ++i) s.sinks[i]->Write(line);
}
}  // namespace

std::string Excerpt(std::string_view text) {
    if (text.size() <= kExcerptMax) return std::string(text);
    // Leaves room for the dots: a three-byte character at bytes 76 to 78 moves cut from 77 to 76,
    // giving 79 bytes.
    size_t cut = kExcerptMax - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

void Log::Write(std::string_view line) {
    Emit(line, true);
}

void Log::Info(std::string_view line) {
    // Verbose alone is not enough for stderr: Emit also needs echo on.
    Emit(line, State().verbose);
}

void Log::SetVerbose(bool verbose) {
    State().verbose = verbose;
}

bool Log::IsVerbose() {
    return State().verbose;
}

void Log::AddSink(LogSink* sink) {
    State().sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    auto& v = State().sinks;
    // Drops every registration of this pointer; an unknown one changes nothing.
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

void Log::SetEchoToStderr(bool echo) {
    State().echo = echo;
}

FileLogSink::FileLogSink(const std::string& path) {
    file_ = std::fopen(path.c_str(), "a");
}

FileLogSink::~FileLogSink() {
    if (file_) std::fclose(file_);
}

void FileLogSink::Write(std::string_view line) {
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

RecordingLogSink::RecordingLogSink() {
    Log::AddSink(this);
}
RecordingLogSink::~RecordingLogSink() {
    Log::RemoveSink(this);
}

bool RecordingLogSink::Contains(std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

int RecordingLogSink::Count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int RecordingLogSink::CountStartingWith(std::string_view prefix) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.starts_with(prefix); }));
}

}  // namespace tether
