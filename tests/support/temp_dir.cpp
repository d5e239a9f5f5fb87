// Temporary folders and environment guards for tests.
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velto::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-test-XXXXXX").string();
    // mkdtemp() writes the chosen name over the X's, so `pattern` then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only folders made by a test must not keep the tree alive.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Each entry is opened up before the increment steps into it, so a locked folder's
        // contents can be reached. Errors go to `ec`, since a destructor must not throw.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

EnvGuard::EnvGuard(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv(), which may invalidate getenv()'s pointer. had_value_
    // tells an empty variable from an unset one.
    if (const char* old = std::getenv(name)) {
        had_value_ = true;
        old_value_ = old;
    }
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Guards on the same name must end in reverse order, as nested scopes do.
EnvGuard::~EnvGuard() {
    if (had_value_) {
        setenv(name_.c_str(), old_value_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_script(const std::filesystem::path& path, const std::string& body) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it becomes runnable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace velto::testing
