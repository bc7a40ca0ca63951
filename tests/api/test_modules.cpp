// Module loading: ext_main runs once per path, and every failure gives a
// one-line reason instead of a crash.
#include "api_fixture.h"

#include <cstring>
#include <ostream>
#include <string>

using Modules = ApiTest;

TEST_F(Modules, LoadCallsExtMainOncePerPath) {
  char error[256] = "unchanged";
  ASSERT_EQ(ovro_module_load(API_MODULE_WITH_ENTRY, error, sizeof error), OVRO_ERR_NONE) << error;
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0], "ext_main called");
  EXPECT_NE(ovro_class_find(gensym("box"), gensym("apimodule_probe")), nullptr);

  // A second load of the same path succeeds too, but the console keeps its single line, which
  // shows that ext_main did not run again.
  EXPECT_EQ(ovro_module_load(API_MODULE_WITH_ENTRY, error, sizeof error), OVRO_ERR_NONE);
  EXPECT_EQ(console.size(), 1u);
}

struct load_failure_case {
  const char *name;
  const char *path;
  const char *message_start;
};
// Cases print as their names in test listings.
inline void PrintTo(const load_failure_case &c, std::ostream *os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one ApiTest already has.
class ModuleLoadFailures : public ApiTest,
                           public ::testing::WithParamInterface<load_failure_case> {};

TEST_P(ModuleLoadFailures, GiveOneLineReasons) {
  const load_failure_case &c = GetParam();
  char error[512] = "";
  EXPECT_NE(ovro_module_load(c.path, error, sizeof error), OVRO_ERR_NONE);
  const std::string text = error;
  // rfind with position 0 matches only at the start, so the message must open with the prefix and
  // the path, such as "cannot load module /nonexistent/nowhere.so"; the wording after that is left
  // open.
  EXPECT_EQ(text.rfind(std::string(c.message_start) + c.path, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_TRUE(console.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleLoadFailures,
    ::testing::Values(load_failure_case{"missing_file", "/nonexistent/nowhere.so",
                                        "cannot load module "},
                      load_failure_case{"not_a_library", API_NOT_A_LIBRARY, "cannot load module "},
                      load_failure_case{"no_ext_main", API_MODULE_WITHOUT_ENTRY, "module "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Modules, ErrorTextIsBoundedByTheCallersBuffer) {
  char error[16];
  std::memset(error, 'x', sizeof error);
  // The buffer has 16 bytes but the call is told 8, so byte 7 must hold the terminator and byte 8
  // must keep its 'x'.
  EXPECT_NE(ovro_module_load("/nonexistent/a-rather-long-module-path.so", error, 8), OVRO_ERR_NONE);
  EXPECT_EQ(error[7], '\0');
  EXPECT_EQ(error[8], 'x');
  // With no buffer at all, the return code alone reports the failure.
  EXPECT_NE(ovro_module_load("/nonexistent/b.so", nullptr, 0), OVRO_ERR_NONE);
}
