// Fuzz target: random bytes as ovro-host reads them. The text runs as a whole
// patch script through the statement runner, line by line as the host reads
// a script, against the sorvane and draskel modules and a folder of
// dictionary files, so that new, send, dict, connect (to the printer and
// along patch cords), disconnect and delete, file reading and module loading
// all run; the same text is read as words and as a JSON dictionary, which
// must write back to JSON that reads back the same. Beside surviving any input, the host must keep
// its promises: a word read as a number prints in a form that reads back to the same value, every
// output line in JSON form is valid JSON, the line reader gives back the text it read, the
// dictionary loader reports a bad text only as a DictionaryError, and a finished patch leaves no
// host block live.
//
// The run is confined: the module folder is a temporary folder that holds
// only links to the built modules, so a script can load nothing else (class
// names cannot leave the folder), and scripts write nothing anywhere: save
// statements, which would write files a script names, are not run.
#include "fuzz_box.h"

#include "format.h"
#include "json_dictionary.h"
#include "json_dictionary_writer.h"
#include "patch.h"
#include "script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char *what, std::string_view input) {
  std::fprintf(stderr, "fuzz check failed: %s: \"%.*s\"\n", what, static_cast<int>(input.size()),
               input.data());
  std::abort();
}

// A float prints in its shortest form, which reads back as the same double;
// one with an integer value prints without a point and reads back as a long
// (so -0 reads back as 0).
bool same_value(const Value &printed, const Value &value) {
  if (const auto *number = std::get_if<double>(&value)) {
    double back = 0.0;
    if (const auto *x = std::get_if<double>(&printed)) {
      back = *x;
    } else if (const auto *x = std::get_if<int64_t>(&printed)) {
      back = static_cast<double>(*x);
    } else {
      return false;
    }
    return std::isnan(*number) ? std::isnan(back) : back == *number;
  }
  return printed == value;
}

void check_word(std::string_view word) {
  const Value value = parse_word(word);
  if (is_number_word(word) == std::holds_alternative<std::string>(value)) {
    fail("is_number_word disagrees with parse_word", word);
  }
  if (std::holds_alternative<std::string>(value)) {
    if (std::get<std::string>(value) != word) {
      fail("a symbol word does not keep its text", word);
    }
    return;
  }
  const std::string printed = format_value(value);
  if (!same_value(parse_word(printed), value)) {
    fail("a number does not read back from its printed form", word);
  }
}

void check_line(std::string_view line) {
  const std::vector<std::string_view> words = split_words(line);
  ReceivedList list{"list", {}};
  for (std::string_view word : words) {
    if (word.empty() || word.find_first_of(" \t\r\f\v#") != std::string_view::npos) {
      fail("a word is empty or holds a separator", word);
    }
    check_word(word);
    list.values.push_back(parse_word(word));
  }
  const std::string box = words.empty() ? std::string() : std::string(words.front());
  std::string printed;
  format_json_line(printed, box, 0, list);
  if (!nlohmann::json::accept(printed)) {
    fail("an output line in JSON form is not valid JSON", line);
  }
  format_text_line(printed, box, 0, list);
}

void check_dictionary_text(std::string_view text) {
  try {
    const std::vector<DictionaryEntry> entries = parse_json_dictionary(text);
    for (const DictionaryEntry &entry : entries) {
      if (!entry.is_array && entry.values.size() != 1) {
        fail("a single-atom entry does not hold one atom", entry.key);
      }
    }
    // What JSON gave, JSON can hold: the writer refuses nothing of it, and
    // checks itself that the text reads back to the same entries.
    try {
      write_json_dictionary(entries);
    } catch (const DictionaryError &) {
      fail("a dictionary read from JSON does not write back to JSON", text);
    }
  } catch (const DictionaryError &) {
    // A text that is not a dictionary is reported, which is all it may do.
  }
}

// Small limits, so that scripts reach the refusals of long lines and large
// dictionary files within the fuzzer's input size.
constexpr size_t line_limit = 512;
constexpr uintmax_t dictionary_limit = 2048;

// The fuzzer's folder under the system's temporary folder, one a user and
// shared by every fuzzing process of that user (libFuzzer ends its
// processes without running exit handlers, so a folder of each would
// stay behind): the module folder with its one link, and the dictionary
// files that scripts name. Each file is written under a name of the
// process's own and renamed into place, so a process that reads it while
// another writes it still reads it whole.
struct Sandbox {
  fs::path folder;
  fs::path modules;
};

void put_file(const fs::path &path, const std::string &text) {
  const fs::path written = path.string() + "." + std::to_string(getpid());
  {
    std::ofstream file(written, std::ios::binary);
    file << text;
    fuzz_box::require(static_cast<bool>(file), "a sandbox file could not be written");
  }
  fs::rename(written, path);
}

void put_link(const fs::path &target, const fs::path &link) {
  const fs::path made = link.string() + "." + std::to_string(getpid());
  fs::remove(made);
  fs::create_symlink(target, made);
  fs::rename(made, link);
}

const Sandbox &sandbox() {
  static const Sandbox made = [] {
    const fs::path folder =
        fs::temp_directory_path() / ("sorvane-fuzz-" + std::to_string(getuid()));
    Sandbox s{folder, folder / "modules"};
    fs::create_directories(s.modules);
    fs::create_directories(s.folder / "folder");
    put_link(SORVANE_MODULE_PATH, s.modules / "sorvane.so");
    put_link(DRASKEL_MODULE_PATH, s.modules / "draskel.so");
    put_file(s.folder / "lowpass.json",
             R"({"schema": "draskel", "numerator": [0.25, 0.5, 0.25],
                 "denominator": [1, -0.5, 0.25]})");
    put_file(s.folder / "zeropole.json",
             R"({"schema": "draskel", "gain": 0.5, "zeroes": [-1, 0, -1, 0],
                 "poles": [0.3, 0.4, 0.3, -0.4]})");
    put_file(s.folder / "fewer.json", R"({"schema": "draskel", "gain": 2, "zeroes": [0.5, 0],
                 "poles": [0.9, 0, 0.5, 0.5, 0.5, -0.5]})");
    put_file(s.folder / "both.json",
             R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0], "poles": [0.5, 0],
                 "numerator": [1, -1], "denominator": [1, -0.5]})");
    put_file(s.folder / "nonfinite.json", R"({"schema": "draskel", "numerator": [1, "inf"],
                 "denominator": ["nan", 1], "gain": "inf", "zeroes": ["-inf", "x"]})");
    put_file(s.folder / "other.json", R"({"schema": "other", "numerator": [1]})");
    put_file(s.folder / "bad.json", R"({"schema": "draskel", "numerator": [1, [2]]})");
    put_file(s.folder / "large.json",
             "{\"numerator\": [" + std::string(dictionary_limit, '1') + "]}");
    return s;
  }();
  return made;
}

// A box of the sorvane class, or null for a box of another class.
const t_sorvane *sorvane_of(const BoxRecord &record) {
  return record.class_name == "sorvane" ? static_cast<const t_sorvane *>(record.box) : nullptr;
}

// One send statement per script may run while a box holds more than
// cheap_points; after it, every such box is set back to a small count.
bool holds_many_points(const Patch &patch) {
  return std::any_of(patch.boxes().begin(), patch.boxes().end(), [](const BoxRecord &record) {
    const t_sorvane *x = sorvane_of(record);
    return x != nullptr && fuzz_box::expected_points(x) > fuzz_box::cheap_points;
  });
}

void limit_points(const Patch &patch) {
  for (const BoxRecord &record : patch.boxes()) {
    if (sorvane_of(record) != nullptr) {
      fuzz_box::limit_points(record.box);
    }
  }
}

void check_json_output(std::ostringstream &out) {
  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line)) {
    if (!nlohmann::json::accept(line)) {
      fail("a printed line in JSON form is not valid JSON", line);
    }
  }
  out.str("");
}

// The text with its CRLF and lone CR line ends made LF, as the script
// reader ends lines.
std::string with_lf_line_ends(std::string_view text) {
  std::string lf;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lf += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      lf += '\n';
    }
  }
  return lf;
}

// Runs the text as a script, as run_stream reads it, and checks that the
// lines read give back the text, line ends made LF.
void run_script(std::string_view text, bool json) {
  const Sandbox &s = sandbox();
  const int64_t blocks_before = ovro_sysmem_live_blocks();
  std::ostringstream out;
  std::ostringstream err;
  {
    Patch patch({s.modules, json ? OutputFormat::json : OutputFormat::text, true, dictionary_limit},
                out, err);
    const ScriptOrigin origin{"fuzz", s.folder};
    std::istringstream in{std::string(text)};
    std::string line;
    std::string read_back;
    bool many_points_spent = false;
    for (int64_t number = 1;; ++number) {
      const LineRead status = read_script_line(in, line, line_limit);
      if (status == LineRead::end) {
        break;
      }
      if (status != LineRead::line) {
        if (status != LineRead::too_long) {
          fail("a script in memory could not be read", text);
        }
        read_back.clear();
        break;
      }
      read_back += line;
      read_back += '\n';
      const std::vector<std::string_view> statement = split_words(line);
      if (!statement.empty() && statement.front() == "save") {
        continue;
      }
      patch.run_line(line, origin, number);
      if (json) {
        check_json_output(out);
      } else {
        out.str("");
      }
      err.str("");
      if (holds_many_points(patch)) {
        const std::vector<std::string_view> words = split_words(line);
        many_points_spent |= !words.empty() && words.front() == "send";
        if (many_points_spent) {
          limit_points(patch);
        }
      }
    }
    const std::string lf_text = with_lf_line_ends(text);
    if (!read_back.empty() && read_back != lf_text && read_back != lf_text + '\n') {
      fail("the lines read do not give back the script", text);
    }
    patch.finish();
  }
  if (ovro_sysmem_live_blocks() != blocks_before) {
    fail("a finished patch left host blocks live", text);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(bytes), size);

  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    check_line(text.substr(start, end - start));
    start = end + 1;
  }
  check_dictionary_text(text);
  // The output form is chosen by the input, so that both print.
  run_script(text, size % 2 == 1);
  return 0;
}
