// Files for the tests: a scratch folder, a file's bytes, the fixtures.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace lagrange::testing {

// A file's bytes; empty when it cannot be read.
inline std::string read_all(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fixture of lagrange-run's tests, by name; empty when it does not exist.
inline std::string fixture(const std::string& name)
{
    return read_all(std::filesystem::path(RUN_FIXTURES) / name);
}

// A folder of its own for a test's files, removed with everything in it.
class Scratch {
public:
    Scratch()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lagrange-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error(
                "mkdtemp", pattern, std::error_code(errno, std::generic_category()));
        dir_ = pattern;
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::filesystem::path operator/(const char* name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
};

} // namespace lagrange::testing
