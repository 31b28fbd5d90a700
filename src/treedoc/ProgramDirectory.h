#pragma once
// The program directory: the data folder that holds index.xml, fav/, rss/,
// url/ and the stylesheets. Chosen once at start-up (see app/DataDirectory);
// everything that locates data files asks here.

#include <string>

namespace treedoc {

// Absolute path without a trailing "/". Defaults to the working directory.
const std::string& ProgramDirectory();
void SetProgramDirectory(const std::string& absolutePath);

}  // namespace treedoc
