// The patch record that later output (plots) reads: boxes with their names,
// classes and the latest list per outlet, and the clean-up at the end.
#include "patch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Drives a Patch with script lines or a whole stream and checks its box records, the text it
// prints to out and err, and what is left after finish. The fixture loads the echo class once,
// then notes the live block count before each Patch is built. Stream tests use a buffer that
// throws when its text runs out, and a last test makes single host allocations fail while a box
// answers.
class PatchRecord : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The class stays registered for the whole process; load it before any
    // account of live blocks is taken.
    char error[256] = {0};
    const std::string path = std::string(HOST_TEST_MODULE_DIR) + "/echo" HOST_TEST_MODULE_SUFFIX;
    ASSERT_EQ(ovro_module_load(path.c_str(), error, sizeof error), OVRO_ERR_NONE) << error;
  }

  void run(const std::vector<std::string> &lines) {
    // Numbering restarts with each call, so the line numbers in expected error texts count from
    // the first string passed to that call.
    int64_t number = 0;
    for (const std::string &line : lines) {
      patch.run_line(line, origin, ++number);
    }
  }

  // Must stay above patch: members are initialised in order, and the count has to be taken before
  // the patch allocates anything.
  int64_t blocks_before = ovro_sysmem_live_blocks();
  std::ostringstream out;
  std::ostringstream err;
  Patch patch{PatchOptions{HOST_TEST_MODULE_DIR, OutputFormat::text}, out, err};
  ScriptOrigin origin{"test", {}};
};

TEST_F(PatchRecord, KeepsTheLatestListOfEachOutlet) {
  run({"new e echo", "send e 1 2", "send e 3 4.5 x"});
  ASSERT_EQ(patch.boxes().size(), 1u);
  const BoxRecord &record = patch.boxes()[0];
  EXPECT_EQ(record.name, "e");
  EXPECT_EQ(record.class_name, "echo");
  ASSERT_EQ(record.outlets.size(), 2u);
  ASSERT_TRUE(record.outlets[0].latest.has_value());
  EXPECT_EQ(record.outlets[0].latest->selector, "list");
  // The second list has replaced the first whole, and each word keeps its own kind: integer 3,
  // floating 4.5, symbol x.
  EXPECT_EQ(record.outlets[0].latest->values,
            (std::vector<Value>{int64_t{3}, 4.5, std::string("x")}));
  ASSERT_TRUE(record.outlets[1].latest.has_value());
  EXPECT_EQ(record.outlets[1].latest->values, std::vector<Value>{int64_t{3}});
  EXPECT_FALSE(patch.failed());
}

TEST_F(PatchRecord, DisconnectedOutletRecordsNothing) {
  run({"new e echo", "disconnect e 1", "send e 7"});
  const BoxRecord &record = patch.boxes()[0];
  EXPECT_TRUE(record.outlets[0].connected);
  EXPECT_FALSE(record.outlets[1].connected);
  EXPECT_FALSE(record.outlets[1].latest.has_value());
  // With both outlets connected, a line for outlet 1 would come before this one.
  EXPECT_EQ(out.str(), "e 0 list 7\n");
}

TEST_F(PatchRecord, BoxesStayInOrderOfCreationAfterADelete) {
  run({"new a echo", "new b echo", "new c echo", "delete b"});
  std::vector<std::string> names;
  for (const BoxRecord &record : patch.boxes()) {
    names.push_back(record.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(err.str(), "b: freed\n");
}

TEST_F(PatchRecord, FinishFreesEveryBoxAndDictionary) {
  const std::filesystem::path json =
      std::filesystem::path(HOST_TEST_MODULE_DIR).parent_path() / "patch_test_dictionary.json";
  {
    // The enclosing block closes the file, which flushes it, before the script's dict line reads
    // it.
    std::ofstream file(json);
    file << R"({"order": 4, "numerator": [1, 0.5]})";
  }
  run({"new a echo", "new b echo", "dict d " + json.string(), "send a readdict d order"});
  EXPECT_EQ(out.str(), "a 0 order 4\n");
  // Called explicitly so that its effects can be checked while the patch and its streams still
  // exist.
  patch.finish();
  EXPECT_TRUE(patch.boxes().empty());
  EXPECT_EQ(err.str(), "a: freed\nb: freed\n");
  // Null means the name is no longer registered, and also that the lookup left nothing retained to
  // release.
  EXPECT_EQ(dictobj_findregistered_retain(gensym("d")), nullptr);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
}

TEST_F(PatchRecord, BadLineMarksThePatchFailedAndLaterLinesStillRun) {
  run({"new e echo", "send nobody 1", "send e 2"});
  EXPECT_TRUE(patch.failed());
  // The prefix joins the origin's name and the line number within this run, here the second of
  // three lines.
  EXPECT_EQ(err.str(), "test:2: no box \"nobody\"\n");
  EXPECT_EQ(out.str(), "e 1 list 1\ne 0 list 2\n");
}

// A stream that gives its lines, then fails to read.
class BreakingBuffer : public std::streambuf {
public:
  explicit BreakingBuffer(std::string text) : text_(std::move(text)) {
    // The pointers must refer to the member's own storage, so they are set after the text has been
    // moved into it.
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

protected:
  // Called once the given characters are used up; std::istream's reading functions catch the
  // exception and set the bad bit.
  int_type underflow() override { throw std::runtime_error("the device failed"); }

private:
  std::string text_;
};

TEST_F(PatchRecord, StreamThatFailsEndsTheScriptWithItsReason) {
  // The last line has no line end, so the reader must ask for more after "send e 2" and meets the
  // failure there. That line is not run, and the error carries its number, 3.
  BreakingBuffer buffer("new e echo\nsend e 1\nsend e 2");
  std::istream in(&buffer);
  patch.run_stream(in, origin);
  EXPECT_TRUE(patch.failed());
  EXPECT_EQ(out.str(), "e 1 list 1\ne 0 list 1\n");
  EXPECT_EQ(err.str(), "test:3: cannot read the script further: read error\n");
}

TEST_F(PatchRecord, StreamReadToItsEndLeavesThePatchGood) {
  std::istringstream in("new e echo\n\nsend e 1");
  patch.run_stream(in, origin);
  EXPECT_FALSE(patch.failed());
  EXPECT_EQ(out.str(), "e 1 list 1\ne 0 list 1\n");
  EXPECT_EQ(err.str(), "");
}

// A box that runs out of memory while it answers drops a group of lists;
// the host says which connected outlets got none and marks the run failed.
// Each host allocation of the message fails in turn until one run needs no
// more than were granted.
TEST(PatchOutOfMemory, ADroppedGroupNamesTheMissingOutlets) {
  std::ostringstream out;
  std::ostringstream err;
  Patch patch{PatchOptions{SORVANE_MODULE_DIR, OutputFormat::text}, out, err};
  const ScriptOrigin origin{"test", {}};
  patch.run_line("new f sorvane @numpoints 8", origin, 1);
  // The box has to be created without trouble first, so that later failures can come only from the
  // message sent in the loop.
  ASSERT_FALSE(patch.failed()) << err.str();
  bool partial = false;
  for (int64_t k = 1;; ++k) {
    SCOPED_TRACE("host allocation " + std::to_string(k) + " fails");
    // A bound that ends the test if the loop never reaches an undisturbed run.
    ASSERT_LT(k, 1000);
    out.str("");
    err.str("");
    // Read just before the message, so that the later difference counts the requests made from
    // here on.
    const int64_t requests = ovro_sysmem_request_count();
    ovro_sysmem_fail_request(k);
    patch.run_line("send f 0.5 0 0 -0.5 0", origin, 2);
    ovro_sysmem_fail_request(0);
    std::vector<bool> sent(6, false);
    std::istringstream lines(out.str());
    std::string box;
    int outlet = 0;
    std::string rest;
    // Each output line starts with box name and outlet number; getline drops the rest, so the
    // list's contents play no part.
    while (lines >> box >> outlet && std::getline(lines, rest)) {
      sent.at(static_cast<size_t>(outlet)) = true;
    }
    std::vector<std::string> missing;
    for (size_t i = 0; i < sent.size(); ++i) {
      if (!sent[i]) {
        missing.push_back(std::to_string(i));
      }
    }
    // Fewer than k requests means the chosen one was never reached: if a message makes 5 requests,
    // k = 6 runs undisturbed, must fill all six outlets and ends the loop.
    if (ovro_sysmem_request_count() - requests < k) {
      EXPECT_TRUE(missing.empty()) << "an undisturbed message lost lists";
      break;
    }
    // A request failed, yet every outlet still sent its list, so there is no loss to look for in
    // err.
    if (missing.empty()) {
      continue;
    }
    // Becomes true only when some, but not all six, lists are missing; losing the whole answer
    // does not count.
    partial = partial || missing.size() < sent.size();
    // Builds the wording the host should use: "outlet 3" for one, "outlets 0, 1" for two, in
    // ascending order.
    std::string named = missing.size() == 1 ? "outlet " : "outlets ";
    for (size_t i = 0; i < missing.size(); ++i) {
      named += (i > 0 ? ", " : "") + missing[i];
    }
    EXPECT_EQ(err.str(), "test:2: box \"f\" ran out of memory and sent no list on " + named +
                             " in answer to \"list 0.5 0 0 -0.5 0\"\n");
  }
  EXPECT_TRUE(partial) << "no failure dropped only part of the lists";
  EXPECT_TRUE(patch.failed());
}

} // namespace
