// Runs a program and collects what it wrote and how it ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velto::testing {

struct ProcessResult {
    int exit_code = -1;  ///< -1 when the process did not exit normally
    std::string out;
    std::string err;
};

/// Runs `program` with `args` (no shell), the environment changed by `env` (an empty value unsets
/// the variable), and waits for it to end.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {});

/// A program left running while the test acts beside it, its standard error going to a file.
/// Killed and reaped when it goes, if the test has not waited for it.
class RunningProcess {
public:
    /// Starts `program` as run_process does, with standard error written to `err_file`.
    RunningProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, std::filesystem::path err_file);
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    ~RunningProcess();

    pid_t pid() const { return pid_; }
    /// What it has written to standard error so far.
    std::string err() const;
    /// Waits until standard error holds `text`, checking every 10 ms at most `tries` times.
    bool wait_for_err(const std::string& text, int tries = 3000) const;
    /// Sends `signal` and waits for the end; the wait status.
    int stop(int signal);

private:
    pid_t pid_ = -1;
    std::filesystem::path err_file_;
};

}  // namespace velto::testing
