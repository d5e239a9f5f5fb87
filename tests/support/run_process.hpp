// Runs a program and collects what it wrote and how it ended.
#pragma once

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

}  // namespace velto::testing
