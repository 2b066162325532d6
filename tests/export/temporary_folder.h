/*
 * Ties a uniquely named directory under the system's temporary path to an object's lifetime, so a
 * test's files go when it leaves scope.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::testing {

// A fresh, empty folder for files, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    // Two owners of one path would each delete it, the first while the other still used it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    // The names in the folder.
    std::vector<std::string> names() const
    {
        std::vector<std::string> r;
        // Lists one level only, in unspecified order; sort before comparing.
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            r.push_back(entry.path().filename().string());
        return r;
    }

private:
    std::filesystem::path m_path;
};

} // namespace orvanta::testing
