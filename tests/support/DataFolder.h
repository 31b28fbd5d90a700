#pragma once
// Makes a test's temporary folder the data folder while it runs: downloads
// write their copies only inside the data folder.

#include <string>

#include "treedoc/ProgramDirectory.h"

namespace testsupport {

class DataFolder {
public:
    explicit DataFolder(const std::string& path) : m_old(treedoc::ProgramDirectory()) {
        treedoc::SetProgramDirectory(path);
    }
    ~DataFolder() { treedoc::SetProgramDirectory(m_old); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

private:
    std::string m_old;
};

}  // namespace testsupport
