// The record of what each box sent, connected or not, with the message it
// answered: what plots draw from.
#include "patch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs short scripts through a Patch that holds one echo box and checks what the sent record of an
// outlet keeps: values, answered message, script line, sequence and dictionary. The module is
// loaded once for the suite, while each test starts with a fresh Patch. A test first passes its
// lines to run, then reads the records of the first box through outlet, so the script must create
// the box before anything is read.
class PatchSent : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    char error[256] = {0};
    const std::string path = std::string(HOST_TEST_MODULE_DIR) + "/echo" HOST_TEST_MODULE_SUFFIX;
    ASSERT_EQ(ovro_module_load(path.c_str(), error, sizeof error), OVRO_ERR_NONE) << error;
  }

  void run(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
      patch.run_line(line, origin, ++line_number);
    }
  }

  const OutletRecord &outlet(size_t index) const { return patch.boxes().at(0).outlets.at(index); }

  int64_t line_number = 0;
  std::ostringstream out;
  std::ostringstream err;
  // Declared after both streams because it is constructed with them; members are destroyed in
  // reverse order, so the streams outlive the patch.
  Patch patch{PatchOptions{HOST_TEST_MODULE_DIR, OutputFormat::text}, out, err};
  ScriptOrigin origin{"test", {}};
};

TEST_F(PatchSent, DisconnectedOutletKeepsWhatTheBoxSentThere) {
  run({"new e echo", "disconnect e 1", "send e 1 2.5"});
  ASSERT_TRUE(outlet(1).sent.has_value());
  // echo answers a list with the list itself on outlet 0 and its length on outlet 1: two values, 1
  // and 2.5, give the integer 2.
  EXPECT_EQ(outlet(1).sent->values, std::vector<Value>{int64_t{2}});
  EXPECT_EQ(outlet(1).sent->message, "list 1 2.5");
  EXPECT_EQ(outlet(1).sent->line, 3);
  EXPECT_FALSE(outlet(1).latest.has_value());
  ASSERT_TRUE(outlet(0).sent.has_value());
  EXPECT_EQ(outlet(0).sent->values, (std::vector<Value>{int64_t{1}, 2.5}));
}

TEST_F(PatchSent, AnOutletThatSendsNothingKeepsItsEarlierMessage) {
  run({"new e echo", "send e 1 2", "send e tag a"});
  ASSERT_TRUE(outlet(0).sent && outlet(1).sent);
  EXPECT_EQ(outlet(0).sent->message, "tag a");
  EXPECT_EQ(outlet(0).sent->values, std::vector<Value>{std::string("a")});
  EXPECT_EQ(outlet(0).sent->line, 3);
  EXPECT_EQ(outlet(1).sent->message, "list 1 2");
  EXPECT_EQ(outlet(1).sent->line, 2);
  EXPECT_GT(outlet(0).sent->sequence, outlet(1).sent->sequence);
}

TEST_F(PatchSent, MessagesThatSendNothingChangeNoRecord) {
  run({"new e echo", "send e 7", "send e fail x", "send e nosuch 1"});
  EXPECT_TRUE(patch.failed());
  ASSERT_TRUE(outlet(0).sent.has_value());
  EXPECT_EQ(outlet(0).sent->message, "list 7");
  EXPECT_EQ(outlet(0).sent->line, 2);
}

TEST_F(PatchSent, AnEmptyListIsRecordedAsSent) {
  run({"new e echo", "send e 1", "send e empty"});
  ASSERT_TRUE(outlet(0).sent.has_value());
  // An empty list is a record with no values, distinct from an outlet that has no record.
  EXPECT_TRUE(outlet(0).sent->values.empty());
  EXPECT_EQ(outlet(0).sent->message, "empty");
}

TEST_F(PatchSent, AMessageNamingAScriptDictionaryKeepsItsEntriesAsSent) {
  const std::string first = ::testing::TempDir() + "patch_sent_first.json";
  const std::string second = ::testing::TempDir() + "patch_sent_second.json";
  std::ofstream(first) << R"({"gain": 2, "poles": [0.5, 0]})";
  std::ofstream(second) << R"({"gain": 3})";
  run({"new e echo", "dict d " + first, "send e readdict d gain", "dict d " + second});
  ASSERT_TRUE(outlet(0).sent.has_value());
  ASSERT_NE(outlet(0).sent->dictionary, nullptr);
  // The dictionary registered anew under the name changes nothing sent.
  EXPECT_EQ(*outlet(0).sent->dictionary,
            (std::vector<DictionaryEntry>{{"gain", {int64_t{2}}, false},
                                          {"poles", {0.5, int64_t{0}}, true}}));
  run({"send e 1"});
  // The next message names no dictionary, so the pointer must not linger from the earlier record.
  EXPECT_EQ(outlet(0).sent->dictionary, nullptr);
}

} // namespace

// Each record takes the storage of the one before it: a shorter list after a
// longer one, and a longer after a shorter, keep exactly their own values.
TEST_F(PatchSent, ALaterListOfAnotherLengthKeepsOnlyItsOwnValues) {
  run({"new e echo", "disconnect e 0", "send e 1 2 3 4 5"});
  EXPECT_EQ(outlet(0).sent->values,
            (std::vector<Value>{int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}, int64_t{5}}));
  run({"send e 9"});
  EXPECT_EQ(outlet(0).sent->values, std::vector<Value>{int64_t{9}});
  EXPECT_EQ(outlet(0).sent->message, "list 9");
  run({"send e 7 8 9.5"});
  EXPECT_EQ(outlet(0).sent->values, (std::vector<Value>{int64_t{7}, int64_t{8}, 9.5}));
}
