#pragma once
// A real temporary folder for a test, removed afterwards, with helpers to
// write and read files in it.

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Absolute path of `relative` inside the folder.
    std::string File(const std::string& relative) const;
    // Writes `content` to `relative`, creating folders on the way; returns the path.
    std::string Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;
    // Sets the modification time of `relative` to ageSeconds before now (negative: in the future).
    void SetAge(const std::string& relative, long long ageSeconds) const;

private:
    std::string m_path;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace testsupport
