#pragma once
// Runs the built program as a player or a script would: arguments, environment, exit status and what
// it printed.
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tether::testing {

struct RunResult {
    bool exited = false;  // false: killed by a signal or timed out
    int exitCode = -1;
    int signal = 0;
    std::string out, err;
};

struct RunOptions {
    explicit RunOptions(std::vector<std::string> a) : args(std::move(a)) {}
    RunOptions& Env(const std::string& name, const std::string& value) {
        env[name] = value;
        return *this;
    }
    RunOptions& Unset(std::vector<std::string> names) {
        unset = std::move(names);
        return *this;
    }
    RunOptions& Timeout(double seconds) {
        timeoutSeconds = seconds;
        return *this;
    }
    RunOptions& WhileRunning(std::function<void(int pid)> f) {
        whileRunning = std::move(f);
        return *this;
    }

    // The program to run, looked up on PATH unless it has a slash; the game by default.
    std::string program = TETHER_EXE;
    std::vector<std::string> args;
    // Set (or, with an empty value and unset=true, removed) on top of this process's environment.
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    double timeoutSeconds = 120;
    // Called once the program runs, with its pid (to send it a signal, say); the run then waits for it.
    std::function<void(int pid)> whileRunning;
};

RunResult RunTether(const RunOptions& options);

// A fresh folder under the test's temporary directory, removed by the destructor.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
int CountLines(const std::string& text);

}  // namespace tether::testing
