#pragma once
// Gives a whole test program a home of its own: HOME and the XDG folders
// point into a fresh temporary folder for as long as the object lives. No
// test then reads the user's real settings (~/.config/Vantiro) or leaves
// anything in the real home (the web engine makes ~/Downloads, Qt caches
// shaders), and programs that run side by side share none of it.

#include "support/TempDir.h"

namespace testsupport {

class PrivateHome {
public:
    PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

}  // namespace testsupport
