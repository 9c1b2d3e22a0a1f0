/*
 * Starts a program in a child process with an adjusted copy of this process's environment and
 * turns its end into a RunResult. The child's output goes to files in a TempFolder, which the
 * parent reads back once the child is gone and before the folder's destructor deletes them. The
 * file helpers at the end serve the tests as well.
 */
#include "RunTest.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace tether::testing {

namespace fs = std::filesystem;

RunResult RunTether(const RunOptions& options) {
    TempFolder io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    // Settings go in before removals, so a name in both `env` and `unset` ends up removed.
    for (const auto& [k, v] : options.env) env[k] = v;
    for (const std::string& k : options.unset) env.erase(k);
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // `envp` points into the strings themselves, so `envStrings` must be complete first: a later
    // push_back could move them.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = options.args;
    args.insert(args.begin(), options.program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // With files instead of pipes, the child can't block on a full pipe while the parent only
        // polls.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec fails. `_exit` skips the exit handlers and stdio buffers
        // inherited from the test process; 127 is the shell's code for a command not found.
        _exit(127);
    }
    RunResult r;
    if (pid < 0) return r;
    if (options.whileRunning) options.whileRunning(pid);
    // Counted from the return of `whileRunning`, so time spent in the callback doesn't use up the
    // timeout.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child. `exited`, `exitCode` and `signal` keep their defaults, so a
            // timeout shows signal 0, not SIGKILL.
            waitpid(pid, &status, 0);
            r.out = ReadFile(outPath);
            r.err = ReadFile(errPath) + "\n(timed out)";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.exited = WIFEXITED(status);
    r.exitCode = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tether_app_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string. On failure `path_` stays
    // empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int CountLines(const std::string& text) {
    // Counts newlines, so a last line without one is left out: "a\nb" gives 1.
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace tether::testing
