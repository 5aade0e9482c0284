// The gallery: a sample of each kind of control and window of the window
// layer, rendered to PNG files that people can look through.
#pragma once

#include <string>
#include <vector>

namespace gallery {

// Renders every sample into folder as <name>.png; the names written, or
// the failures in *errors.
std::vector<std::string> RenderAll(const std::string &folder, std::vector<std::string> *errors);

}  // namespace gallery
