// The module file exports exactly one symbol, ext_main: everything else,
// the host-facing functions and the numerical core, stays inside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names of the dynamic symbols that the module file defines.
std::vector<std::string> defined_dynamic_symbols(const std::string &path) {
  std::vector<std::string> names;
  const std::string command = "nm -D --defined-only '" + path + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return names;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream words(line);
    std::string address;
    std::string kind;
    std::string name;
    if (words >> address >> kind >> name) {
      names.push_back(name);
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

} // namespace

TEST(ModuleExports, OnlyExtMain) {
  EXPECT_EQ(defined_dynamic_symbols(SORVANE_MODULE_PATH), std::vector<std::string>{"ext_main"});
}
