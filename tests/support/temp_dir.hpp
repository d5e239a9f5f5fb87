// A temporary folder for one test, removed with everything in it when the test ends; an environment
// variable set for one test; a whole file read back.
#pragma once

#include <filesystem>
#include <string>

namespace velto::testing {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Sets an environment variable (or unsets it when `value` is null) until the guard ends.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value);
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard();

private:
    std::string name_;
    bool had_value_ = false;
    std::string old_value_;
};

/// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// Writes a shell script of `body` to `path` that its owner may run.
void write_script(const std::filesystem::path& path, const std::string& body);

}  // namespace velto::testing
