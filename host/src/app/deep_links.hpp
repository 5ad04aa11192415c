#pragma once
// Desktop links ("murmika://invite/abc") among the program's command-line arguments.
#include <string>
#include <vector>

namespace murmika::app {

bool is_deep_link(const std::string& argument);

std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments);

}  // namespace murmika::app
