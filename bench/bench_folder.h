#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// A folder for a benchmark's files, removed with what is in it: in the folder that
// ORVANTA_BENCH_DIR names, else in the system's temporary folder.
class BenchFolder {
public:
    explicit BenchFolder(const char* name)
    {
        const char* chosen = std::getenv("ORVANTA_BENCH_DIR");
        const std::filesystem::path parent = chosen && *chosen ? std::filesystem::path(chosen)
                                                               : std::filesystem::temp_directory_path();
        std::string pattern = (parent / (std::string(name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a folder in " + parent.string());
        m_path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::filesystem::path file(const char* name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
