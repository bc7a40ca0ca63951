// End-to-end runs of the ovro-host binary: scripts against the test module
// echo, with the printed lines, the JSON lines, the error lines and the exit
// status checked exactly; the notes on what a sorvane box did silently
// against the sorvane module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

// What one run of the host leaves behind. status stays -1 when the command could not be started
// or, outside Windows, did not end by a normal exit, so such a run cannot match the 0, 1 or 2 that
// the tests expect.
struct HostRun {
  std::string out;
  std::string err; // empty when the streams were merged into out
  int status = -1;
};

// Makes one shell word of the text, so that paths and script lines with spaces reach the host as
// single arguments. Callers must not quote the text themselves.
std::string shell_quote(const std::string &text) {
#ifdef _WIN32
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  for (char c : text) {
    // Nothing is special inside single quotes except the quote itself, so a quote closes the
    // string, adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
#endif
}

// Reads in binary mode, because the tests compare saved files and stderr byte for byte and a
// translated line end would hide a difference. A file that cannot be opened gives an empty string.
std::string read_text(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Lines joined, each ended by a newline.
std::string lines(const std::vector<std::string> &texts) {
  // An empty vector gives an empty string, while lines({"a", "b"}) is "a\nb\n". The newline after
  // the last text matters: output that stops before its line end does not compare equal.
  std::string joined;
  for (const std::string &text : texts) {
    joined += text + "\n";
  }
  return joined;
}

// The folder of the test modules, set by the build. The expected errors write it as {modules}, and
// with_modules puts this value in.
const std::string modules = HOST_TEST_MODULE_DIR;

// Gives a test its own folder and runs the host in it through the shell. A test writes its files
// with write_file, may set shell_prefix and stdout_path, and then calls run or run_script, which
// return when the host has ended and its output is collected.
class OvroHost : public ::testing::Test {
protected:
  // Names the folder after the suite and the test, so that tests running at the same time do not
  // share files. Parameterised names hold slashes, which would nest folders:
  // Lines/OvroHostBadLine.IsReportedAndTheScriptGoesOn/3 becomes
  // Lines_OvroHostBadLine.IsReportedAndTheScriptGoesOn_3.
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name) {
      c = c == '/' ? '_' : c;
    }
    work = fs::path(HOST_TEST_WORK_DIR) / name;
    // The folder is cleared before the test and not after it. Files of an earlier run would
    // otherwise pass for new ones, and mkfifo in OvroHostInput fails when its pipe exists already.
    // What the last run wrote stays to be looked at.
    fs::remove_all(work);
    fs::create_directories(work);
  }

  // The path is taken from the test's folder, and missing parent folders are made, so
  // "sub/patch.ovro" works at once. Binary mode keeps carriage returns and byte order marks as
  // given.
  void write_file(const fs::path &relative, const std::string &text) const {
    fs::create_directories((work / relative).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before a host is started on it.
    std::ofstream(work / relative, std::ios::binary) << text;
  }

  // Runs ovro-host with the arguments in the test's folder; stdin_text, when
  // given, is its standard input; merged sends stderr into out.
  HostRun run(const std::vector<std::string> &args, const std::string *stdin_text = nullptr,
              bool merged = false) const {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // "literal" + std::string.
#ifdef _WIN32
    std::string command = "cd /d ";
#else
    std::string command = "cd ";
#endif
    // The command grows to: cd FOLDER && PREFIX HOST ARGS <stdin.txt >FILE 2>stderr.txt, where the
    // prefix and the first two redirections appear only when asked for. The cd makes relative
    // paths in arguments and scripts start in the test's folder.
    command += shell_quote(work.string());
    command += " && ";
    // Goes in without quotes because it is shell text itself. It has to bring its own separator,
    // as "ulimit -f 64; " does, or it would run into the host's path.
    command += shell_prefix;
    command += shell_quote(OVRO_HOST_PATH);
    for (const std::string &arg : args) {
      command += ' ';
      command += shell_quote(arg);
    }
    // A null pointer leaves the host with the standard input of the test program. An empty string
    // is different: it gives the host an empty file.
    if (stdin_text != nullptr) {
      write_file("stdin.txt", *stdin_text);
      command += " <";
      command += shell_quote((work / "stdin.txt").string());
    }
    // With this redirection the pipe gets no output, so out stays empty in the result and a test
    // has to look at err and status.
    if (!stdout_path.empty()) {
      command += " >";
      command += shell_quote(stdout_path);
    }
    const fs::path err_path = work / "stderr.txt";
    // The shell applies redirections from left to right, so 2>&1 must come after the one for
    // standard output: stderr then goes wherever stdout goes at that point, which is the pipe
    // unless stdout_path is set.
    command += merged ? std::string(" 2>&1") : std::string(" 2>") + shell_quote(err_path.string());

    HostRun result;
#ifdef _WIN32
    FILE *pipe = _popen(command.c_str(), "r");
#else
    FILE *pipe = popen(command.c_str(), "r");
#endif
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return result;
    }
    char buffer[4096];
    size_t count = 0;
    // Reads to the end of the pipe before closing it. A host that prints more than the pipe holds
    // would block until someone reads, and closing early would cut its output. Appending by count
    // also keeps NUL bytes.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      result.out.append(buffer, count);
    }
#ifdef _WIN32
    result.status = _pclose(pipe);
#else
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit status: on Linux an exit with 1 arrives as 256,
    // and WEXITSTATUS turns it back into 1. An end by a signal has no exit status and becomes -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    // stderr.txt is read after the pipe is closed, because the command has ended by then and the
    // file is complete. A merged run does not write the file.
    if (!merged) {
      result.err = read_text(err_path);
    }
    return result;
  }

  // Writes the script as script.ovro and runs it against the test modules.
  HostRun run_script(const std::string &script, std::vector<std::string> args = {}) const {
    // The host is given the bare name, not the full path, which is why the expected errors can
    // begin with "script.ovro:2:" whatever folder the test runs in.
    write_file("script.ovro", script);
    // Options stay between the module folder and the script: {"--json"} becomes --modules FOLDER
    // --json script.ovro.
    args.insert(args.begin(), {"--modules", modules});
    args.push_back("script.ovro");
    return run(args);
  }

  // The test's own folder, made by SetUp. It is the host's current folder and holds the script,
  // stdin.txt and stderr.txt.
  fs::path work;
  // Put before the host's command (a ulimit, say), and the file that takes
  // its standard output instead of the test.
  std::string shell_prefix;
  // When empty, standard output goes to the pipe and ends up in HostRun::out.
  std::string stdout_path;
};

// Run by both the text and the JSON test, so a change here has to be carried into both lists of
// expected lines. A message that starts with a number has the selector list; "tag a b 3" has the
// selector tag.
const std::string echo_script = R"(# two echo boxes; lists print in arrival order
new e echo
new g echo @offset 10   # offset raises every number

send e 1 2.5 x
send g 1 -2 0.5
send e tag a b 3
send e special
send e empty
send e fail one two
send g offset 0
send g 5
)";

// The count on outlet 1 comes before the atoms on outlet 0 because echo sends it first. With
// offset 10, "1 -2 0.5" prints as "11 8 10.5"; after "send g offset 0" the 5 stays 5. The
// attribute message itself prints nothing.
TEST_F(OvroHost, PrintsEveryListAsText) {
  const HostRun result = run_script(echo_script);
  EXPECT_EQ(result.out, lines({"e 1 list 3", "e 0 list 1 2.5 x", "g 1 list 3", "g 0 list 11 8 10.5",
                               "e 0 tag a b 3", "e 0 list inf -inf nan 1 0.1 -0 1e+300", "e 0 list",
                               "g 1 list 1", "g 0 list 5"}));
  // The boxes are freed at the end of the script in the order they were made. An error that a box
  // posts in answer to a message does not make the line bad, so the status below is 0.
  EXPECT_EQ(result.err, lines({"e: failed with 2 words", "e: freed", "g: freed"}));
  EXPECT_EQ(result.status, 0);
}

// The same messages as in the text test. JSON has no infinities and no NaN, so these appear as the
// strings "inf", "-inf" and "nan", and negative zero is written -0.0 where text has -0. An empty
// list still gets its line, with an empty values array.
TEST_F(OvroHost, PrintsEveryListAsJson) {
  const HostRun result = run_script(echo_script, {"--json"});
  EXPECT_EQ(
      result.out,
      lines(
          {R"({"box":"e","outlet":1,"selector":"list","values":[3]})",
           R"({"box":"e","outlet":0,"selector":"list","values":[1,2.5,"x"]})",
           R"({"box":"g","outlet":1,"selector":"list","values":[3]})",
           R"({"box":"g","outlet":0,"selector":"list","values":[11,8,10.5]})",
           R"({"box":"e","outlet":0,"selector":"tag","values":["a","b",3]})",
           R"({"box":"e","outlet":0,"selector":"list","values":["inf","-inf","nan",1,0.1,-0.0,1e+300]})",
           R"({"box":"e","outlet":0,"selector":"list","values":[]})",
           R"({"box":"g","outlet":1,"selector":"list","values":[1]})",
           R"({"box":"g","outlet":0,"selector":"list","values":[5]})"}));
  // --json changes standard output alone: the error lines are the same plain text as without it.
  EXPECT_EQ(result.err, lines({"e: failed with 2 words", "e: freed", "g: freed"}));
  EXPECT_EQ(result.status, 0);
}

// Comments and blank lines are not statements, so there is nothing to run, no box to free and
// nothing to report.
TEST_F(OvroHost, EmptyScriptPrintsNothingAndSucceeds) {
  const HostRun result = run_script("# nothing but a comment\n\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// A bad second line between two good ones: its error names file and line,
// the third line still runs, and the exit status is 1.
struct BadLineCase {
  std::string line;
  std::vector<std::string> errors; // {modules} stands for the module folder
  // Set where the first error goes on with a reason in the system's words, which differ between
  // platforms. The test then checks the known beginning and that some reason follows.
  bool first_error_is_prefix = false;
};

// GoogleTest finds this function through the type's namespace and uses it to name the parameter in
// its messages. Without it a failure would show the raw bytes of the struct.
void PrintTo(const BadLineCase &c, std::ostream *out) { *out << '"' << c.line << '"'; }

class OvroHostBadLine : public OvroHost, public ::testing::WithParamInterface<BadLineCase> {};

// Replaces every mark in the text. The search starts again from the beginning after each
// replacement, so the module folder's path must not hold the mark itself, or the loop would not
// end.
std::string with_modules(std::string text) {
  const std::string mark = "{modules}";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
    text.replace(at, mark.size(), modules);
  }
  return text;
}

TEST_P(OvroHostBadLine, IsReportedAndTheScriptGoesOn) {
  const BadLineCase &c = GetParam();
  // Written for every case, though only the "dict d nested.json" line reads it. The host refuses
  // it for key "a", whose value is an object.
  write_file("nested.json", R"({"order": 2, "a": {"b": 1}})");
  const HostRun result = run_script("new e echo\n" + c.line + "\nsend e 9\n");
  EXPECT_EQ(result.out, lines({"e 1 list 1", "e 0 list 9"}));
  std::vector<std::string> errors;
  for (const std::string &error : c.errors) {
    errors.push_back(with_modules(error));
  }
  // The box e outlives the bad line and is freed at the end of the script, so this line comes last
  // in every case.
  errors.push_back("e: freed");
  // Only the first line of stderr is compared by its beginning; rfind with position 0 matches
  // nowhere else. The rest, after the newline that the + 1 skips, must still be exact, which for
  // the broken module is "e: freed" alone.
  if (c.first_error_is_prefix) {
    const std::string first = result.err.substr(0, result.err.find('\n'));
    EXPECT_EQ(first.rfind(errors.front(), 0), 0u) << first;
    EXPECT_GT(first.size(), errors.front().size()) << "no reason given";
    EXPECT_EQ(result.err.substr(first.size() + 1), lines({errors.begin() + 1, errors.end()}));
  } else {
    EXPECT_EQ(result.err, lines(errors));
  }
  EXPECT_EQ(result.status, 1);
}

// The ending of a module's file name on this platform, set by the build. The host names the full
// file in its errors, so the expected texts need it.
const std::string suffix = HOST_TEST_MODULE_SUFFIX;

// An unknown selector gives two lines, one from the box and one from the host, and a near miss
// such as "lits" also gets a suggestion. The list of known messages holds the attribute offset
// beside the methods, so a method added to echo changes these texts. echo has two outlets, so
// index 2 is the first one out of range. The modules hollow and broken must be in the module
// folder for their two cases.
INSTANTIATE_TEST_SUITE_P(
    Lines, OvroHostBadLine,
    ::testing::Values(
        BadLineCase{"frobnicate e", {R"(script.ovro:2: unknown statement "frobnicate")"}},
        BadLineCase{"send nobody 1", {R"(script.ovro:2: no box "nobody")"}},
        BadLineCase{
            "send e lits 1",
            {R"(e: doesn't understand "lits" (did you mean "list"?); it understands: empty, fail, ignore, list, offset, readdict, special, tag, wait)",
             R"(script.ovro:2: box "e" refused message "lits")"}},
        BadLineCase{"send e",
                    {"script.ovro:2: missing words; usage: send BOX SELECTOR [ATOMS...]"}},
        BadLineCase{
            "send e nosuch 1",
            {R"(e: doesn't understand "nosuch"; it understands: empty, fail, ignore, list, offset, readdict, special, tag, wait)",
             R"(script.ovro:2: box "e" refused message "nosuch")"}},
        BadLineCase{"new x", {"script.ovro:2: missing words; usage: new BOX CLASS [ARGS...]"}},
        BadLineCase{"new e echo", {R"(script.ovro:2: box "e" already exists)"}},
        BadLineCase{"new x nosuch",
                    {R"(script.ovro:2: no class "nosuch": no module file "{modules}/nosuch)" +
                     suffix + "\""}},
        BadLineCase{
            "new x hollow",
            {R"(script.ovro:2: module "{modules}/hollow)" + suffix + R"(" has no class "hollow")"}},
        BadLineCase{"new x broken",
                    {R"(script.ovro:2: cannot load module "{modules}/broken)" + suffix + "\": "},
                    true},
        BadLineCase{"new x echo refuse",
                    {R"(script.ovro:2: class "echo" made no box "x" (its constructor failed))"}},
        BadLineCase{"connect e 2", {R"(script.ovro:2: box "e" has no outlet 2 (it has 2))"}},
        BadLineCase{"disconnect e 0 -1", {R"(script.ovro:2: box "e" has no outlet -1 (it has 2))"}},
        BadLineCase{"disconnect e x", {R"(script.ovro:2: "x" is not an outlet index or "all")"}},
        BadLineCase{"connect e 0 nobody", {R"(script.ovro:2: no box "nobody")"}},
        BadLineCase{"connect e 2 e", {R"(script.ovro:2: box "e" has no outlet 2 (it has 2))"}},
        BadLineCase{"connect e 0 e 1",
                    {R"(script.ovro:2: box "e" has no inlet 1 (it has one, inlet 0))"}},
        BadLineCase{"connect e 0 e 0 0",
                    {"script.ovro:2: too many words; usage: connect BOX "
                     "OUTLET BOX2 [INLET]"}},
        BadLineCase{"disconnect e 1 e",
                    {R"(script.ovro:2: no patch cord from box "e" outlet 1 to box "e")"}},
        BadLineCase{"save", {"script.ovro:2: missing words; usage: save NAME FILE.json"}},
        BadLineCase{"save d out.json x",
                    {"script.ovro:2: too many words; usage: save NAME FILE.json"}},
        BadLineCase{"save nosuch out.json",
                    {R"(script.ovro:2: no dictionary "nosuch" is registered)"}},
        BadLineCase{"connect e",
                    {"script.ovro:2: missing words; usage: connect BOX OUTLET... "
                     "(index or all) | connect BOX OUTLET BOX2 [INLET]"}},
        BadLineCase{"delete", {"script.ovro:2: missing words; usage: delete BOX"}},
        BadLineCase{"delete e e", {"script.ovro:2: too many words; usage: delete BOX"}},
        BadLineCase{"delete nobody", {R"(script.ovro:2: no box "nobody")"}},
        BadLineCase{"dict d", {"script.ovro:2: missing words; usage: dict NAME FILE.json"}},
        BadLineCase{
            "dict d missing.json",
            {R"(script.ovro:2: cannot read dictionary file "missing.json": No such file or directory)"}},
        BadLineCase{
            "dict d nested.json",
            {R"(script.ovro:2: dictionary file "nested.json": key "a": nested objects are not supported)"}}));

// Input at the host's edges: files that are not dictionaries, keys and
// names that would be cut or lead elsewhere, scripts that cannot be read
// to the end. Each case runs a whole script; its last statement is a good
// one, which shows whether the host went on.
struct HostInputCase {
  // Also the name of the test, through the function at the end of the instantiation, so it must be
  // unique and hold only letters, digits and underscores. The cases fill the fields by position,
  // so a new field belongs at the end, with a default.
  std::string name;
  std::string script;                                     // written as script.ovro
  std::vector<std::pair<std::string, std::string>> files; // path, text
  std::vector<std::string> options;                       // before the script
  std::string out;
  std::string err; // {modules} stands for the module folder
  int status = 0;
  std::string script_path = "script.ovro"; // the script the host is given
  bool sorvane = false;                    // the sorvane module's folder, not echo's
};

void PrintTo(const HostInputCase &c, std::ostream *out) { *out << c.name; }

// The common frame: an echo box, the line under test, and a good send.
HostInputCase framed(std::string name, const std::string &line, const std::string &error,
                     std::vector<std::pair<std::string, std::string>> files = {},
                     std::vector<std::string> options = {}) {
  return {std::move(name),
          "new e echo\n" + line + "\nsend e 9\n",
          std::move(files),
          std::move(options),
          lines({"e 1 list 1", "e 0 list 9"}),
          error.empty() ? lines({"e: freed"}) : lines({"script.ovro:2: " + error, "e: freed"}),
          error.empty() ? 0 : 1};
}

// A count of 0 gives an empty string. The cases use it for long input: "1, " repeated 20000 times
// is 60000 bytes.
std::string repeated(const std::string &text, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    joined += text;
  }
  return joined;
}

// Exactly 33 bytes long. The cases around the limit depend on that: --max-dict-size 32 refuses it
// with "is 33 bytes", and 33 accepts it. Changing the text means changing those cases too.
const std::string small_dictionary = R"({"order": 2, "gain": [0.5, 0.25]})";

class OvroHostInput : public OvroHost, public ::testing::WithParamInterface<HostInputCase> {};

// Sets up the files, a folder and a pipe, runs one whole script and compares output, errors and
// status exactly. The folder and the pipe are made for every case, though few of them use them.
TEST_P(OvroHostInput, IsRefusedWithItsReasonOrReadSoundly) {
  const HostInputCase &c = GetParam();
  for (const auto &[path, text] : c.files) {
    write_file(path, text);
  }
  fs::create_directories(work / "folder");
#ifndef _WIN32
  // Nothing ever writes to this pipe, and an ordinary open for reading waits for a writer. The
  // host has to see what kind of file it is before such an open, or the case hangs instead of
  // failing.
  ASSERT_EQ(mkfifo((work / "pipe.json").c_str(), 0600), 0);
#endif
  // Written even when script_path names something else. The case that reads /dev/zero as its
  // script leaves this file empty and unused.
  write_file("script.ovro", c.script);
  std::vector<std::string> args{"--modules", c.sorvane ? SORVANE_MODULE_DIR : modules};
  // The options go before the script, as run_script places them. run is called directly here
  // because the module folder and the script path depend on the case.
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(c.script_path);
  const HostRun result = run(args);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, with_modules(c.err));
  EXPECT_EQ(result.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OvroHostInput,
    ::testing::Values(
        framed("dictionary_folder", "dict d folder",
               R"(dictionary file "folder" is a folder, not a regular file)"),
        framed("dictionary_device", "dict d /dev/zero",
               R"(dictionary file "/dev/zero" is a device, not a regular file)"),
        framed("dictionary_pipe", "dict d pipe.json",
               R"(dictionary file "pipe.json" is a pipe, not a regular file)"),
        framed("dictionary_missing", "dict d missing.json",
               R"(cannot read dictionary file "missing.json": No such file or directory)"),
        framed(
            "dictionary_over_the_limit", "dict d small.json",
            R"(dictionary file "small.json" is 33 bytes, more than the limit of 32 (--max-dict-size raises it))",
            {{"small.json", small_dictionary}}, {"--max-dict-size", "32"}),
        framed("dictionary_at_the_limit", "dict d small.json", "",
               {{"small.json", small_dictionary}}, {"--max-dict-size", "33"}),
        framed("dictionary_limit_with_a_unit", "dict d big.json", "",
               {{"big.json", "{\"a\": [" + repeated("1, ", 20000) + "1]}"}},
               {"--max-dict-size", "1MB"}),
        framed(
            "dictionary_over_the_default_limit", "dict d big.json",
            R"(dictionary file "big.json" is 4194305 bytes, more than the limit of 4194304 (--max-dict-size raises it))",
            {{"big.json", "{\"a\": [" + std::string((size_t{4} << 20) - 8, '1') + "]}"}}),
        framed("key_with_nul", "dict d nul.json",
               R"(dictionary file "nul.json": key "numerator\u0000x" holds a NUL character)",
               {{"nul.json", R"({"numerator": [1], "numerator\u0000x": [2]})"}}),
        framed("class_name_with_parent_folder", "new g ../modules/echo",
               R"(class name "../modules/echo" is not a plain name: it holds "/")"),
        framed("class_name_with_backslash", "new g ..\\modules\\echo",
               R"(class name "..\modules\echo" is not a plain name: it holds "\")"),
        framed("class_name_with_drive", "new g C:echo",
               R"(class name "C:echo" is not a plain name: it holds ":")"),
        framed("class_name_of_two_dots", "new g ..echo",
               R"(class name "..echo" is not a plain name: it holds "..")"),
        framed("class_name_with_a_dot", "new g e.cho",
               R"(no class "e.cho": no module file "{modules}/e.cho)" + suffix + "\""),
        HostInputCase{
            "non_finite_strings_read_as_floats",
            "new f sorvane @numpoints 2\ndisconnect f 0 1 2 3\n"
            "dict d nonfinite.json\nsend f dictionary d\n"
            "dict s symbols.json\nsend f dictionary s\n",
            {{"nonfinite.json",
              R"({"schema": "draskel", "numerator": [1, "nan"], "denominator": [1]})"},
             {"symbols.json",
              R"({"schema": "draskel", "numerator": [1, "nan", "x"], "denominator": [1]})"}},
            {},
            lines({"f 5 list 1 nan", "f 4 list 1 nan", "f 5 list 1 1", "f 4 list 1 0"}),
            "script.ovro:5: note: dictionary file \"symbols.json\": key \"numerator\" holds 1 "
            "number written as a string (\"nan\"), which a sorvane box takes as 0: write it "
            "without quotes\n",
            0,
            "script.ovro",
            true},
        HostInputCase{"byte_order_mark_before_line_1",
                      "\xEF\xBB\xBFnew e echo\nsend e 9\n",
                      {},
                      {},
                      lines({"e 1 list 1", "e 0 list 9"}),
                      lines({"e: freed"}),
                      0},
        HostInputCase{"carriage_return_line_ends",
                      "new e echo\rsend e 9\rbogus\r\rsend e 10",
                      {},
                      {},
                      lines({"e 1 list 1", "e 0 list 9", "e 1 list 1", "e 0 list 10"}),
                      lines({R"(script.ovro:3: unknown statement "bogus")", "e: freed"}),
                      1},
        framed("box_name_not_utf8", "new \xff\xfe echo",
               "box name \"\xff\xfe\" is not valid UTF-8"),
        framed("dictionary_limit_largest", "dict d small.json", "",
               {{"small.json", small_dictionary}}, {"--max-dict-size", "18446744073709551615"}),
        HostInputCase{"script_line_too_long",
                      "new e echo\nsend e 9\n" + std::string((size_t{16} << 20) + 1, 'x') +
                          "\nsend e 10\n",
                      {},
                      {},
                      lines({"e 1 list 1", "e 0 list 9"}),
                      lines({"script.ovro:3: cannot read the script further: the line is longer "
                             "than 16777216 bytes",
                             "e: freed"}),
                      1},
        HostInputCase{"script_without_line_ends",
                      "",
                      {},
                      {},
                      "",
                      lines({"/dev/zero:1: cannot read the script further: the line is longer "
                             "than 16777216 bytes"}),
                      1,
                      "/dev/zero"}),
    [](const ::testing::TestParamInfo<HostInputCase> &info) { return info.param.name; });

// An error that a box posts while it is created names the box, as the same
// error from a message would, and makes the line bad; the box is made all
// the same, with the arguments it could take.
struct CreationErrorCase {
  std::string line;
  std::string error;
  // With the offset left at 0 this is "1"; when "@offset 3" was taken it is 1 + 3, so "4".
  std::string offset_list; // what "send x 1" prints on outlet 0
};

void PrintTo(const CreationErrorCase &c, std::ostream *out) { *out << '"' << c.line << '"'; }

class OvroHostCreationError : public OvroHost,
                              public ::testing::WithParamInterface<CreationErrorCase> {};

// The status is 1 here, unlike after an error that a box posts in answer to a message. The list
// that follows proves that the box exists in spite of the error and that the name x can be used.
TEST_P(OvroHostCreationError, NamesTheBoxAndMakesTheLineBad) {
  const CreationErrorCase &c = GetParam();
  const HostRun result = run_script(c.line + "\nsend x 1\n");
  EXPECT_EQ(result.out, lines({"x 1 list 1", "x 0 list " + c.offset_list}));
  EXPECT_EQ(result.err,
            lines({c.error, R"(script.ovro:1: box "x" reported an error when it was created)",
                   "x: freed"}));
  EXPECT_EQ(result.status, 1);
}

// One bad attribute does not undo the others: with "@offset 3 @colour red" the offset 3 is kept.
// An attribute with the wrong number of values is refused whole, so "@offset 3 4" leaves the
// offset at 0. Names are case-sensitive, as "Offset" shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, OvroHostCreationError,
    ::testing::Values(
        CreationErrorCase{"new x echo @Offset 3",
                          R"(x: no attribute "Offset" (did you mean "offset"?))", "1"},
        CreationErrorCase{"new x echo @ofset 3",
                          R"(x: no attribute "ofset" (did you mean "offset"?))", "1"},
        CreationErrorCase{"new x echo @offset 3 @colour red",
                          R"(x: no attribute "colour"; its attributes: offset)", "4"},
        CreationErrorCase{"new x echo @offset", R"(x: "offset" needs a value)", "1"},
        CreationErrorCase{"new x echo @offset 3 4", R"(x: "offset" takes one value, not 2)", "1"}));

// A message that runs a method of the box and brings no list, without an
// error of the box's, gets a note; the exit status stays 0, and --quiet
// drops the note. Attribute messages are not expected to answer.
struct NoListCase {
  std::vector<std::string> options;
  std::vector<std::string> errors;
};

class OvroHostNoList : public OvroHost, public ::testing::WithParamInterface<NoListCase> {};

// Of the four messages only "ignore 1 2" gets a note. "offset 3" sets an attribute, "fail" has an
// error of its own, and the last one sends lists, where 1 + 3 = 4 shows that the offset was set.
TEST_P(OvroHostNoList, IsNotedUnlessQuiet) {
  const HostRun result = run_script(R"(new e echo
send e ignore 1 2
send e offset 3
send e fail
send e 1
)",
                                    GetParam().options);
  EXPECT_EQ(result.out, lines({"e 1 list 1", "e 0 list 4"}));
  EXPECT_EQ(result.err, lines(GetParam().errors));
  EXPECT_EQ(result.status, 0);
}

// The two cases differ by the one note. The box's own error is not a note, so --quiet leaves it in
// place.
INSTANTIATE_TEST_SUITE_P(
    Options, OvroHostNoList,
    ::testing::Values(
        NoListCase{{},
                   {R"(script.ovro:2: note: box "e" sent no list in answer to "ignore 1 2")",
                    "e: failed with 0 words", "e: freed"}},
        NoListCase{{"--quiet"}, {"e: failed with 0 words", "e: freed"}}));

// With an outlet alone, or all, connect and disconnect switch the printing of a box's outlets,
// which is on for a new box. The 4 goes out while both outlets are off: nothing prints, yet there
// is no note either, because the box did send its lists. Naming outlet 1 twice connects it once,
// so the last send prints one line.
TEST_F(OvroHost, ConnectAndDisconnectChooseWhatPrints) {
  const HostRun result = run_script(R"(new e echo
disconnect e 0
send e 1 2
connect e all
disconnect e 1
send e 3
disconnect e all
send e 4
connect e 1 1
send e 5
)");
  EXPECT_EQ(result.out, lines({"e 1 list 2", "e 0 list 3", "e 1 list 1"}));
  EXPECT_EQ(result.err, lines({"e: freed"}));
  EXPECT_EQ(result.status, 0);
}

// Outlet 0 of e reaches the printer first (connected when e was made), then
// g, whose outlet 0 goes on to k, and only then h: depth first.
TEST_F(OvroHost, PatchCordsCarryMessagesDepthFirst) {
  // The 1 goes through e, g and k as 1, 1 + 10 = 11 and 11 + 1000 = 1011. k prints before h
  // because everything behind g finishes before e's outlet goes on to its next cord. g's count is
  // missing since its outlet 1 was disconnected from the printer. Once the cord to h is gone, the
  // 3 reaches only g and k.
  const HostRun result = run_script(R"(new e echo
new g echo @offset 10
new h echo @offset 100
new k echo @offset 1000
connect e 0 g
connect e 0 h 0
connect g 0 k
disconnect g 1
send e 1 2
disconnect e 0 h
send e 3
)");
  EXPECT_EQ(result.out, lines({"e 1 list 2", "e 0 list 1 2", "g 0 list 11 12", "k 1 list 2",
                               "k 0 list 1011 1012", "h 1 list 2", "h 0 list 101 102", "e 1 list 1",
                               "e 0 list 3", "g 0 list 13", "k 1 list 1", "k 0 list 1013"}));
  // Boxes that are wired together are still freed in the order they were made, whichever way the
  // cords run.
  EXPECT_EQ(result.err, lines({"e: freed", "g: freed", "h: freed", "k: freed"}));
  EXPECT_EQ(result.status, 0);
}

// The cords e to g and g to e would pass one message round without end. After the cut, the script
// removes one of them and sends again, which shows that the boxes still work and that the depth
// starts afresh with each message.
TEST_F(OvroHost, ACycleOfCordsStopsWithAnError) {
  const HostRun result = run_script(R"(new e echo
new g echo
connect e 0 g
connect g 0 e
disconnect e 1
disconnect g 1
send e 1
disconnect g 0 e
send e 2
)");
  // 100 deliveries along the cords, each printed, then the cycle is cut.
  const std::string cut = "script.ovro:7: the patch cords make a cycle: a message went more than "
                          "100 cords deep and was not delivered further\n";
  EXPECT_EQ(result.err, cut + lines({"e: freed", "g: freed"}));
  std::vector<std::string> expected;
  // Step 0 is the send itself, which uses no cord, and steps 1 to 100 are the deliveries: 101
  // lines, even ones from e and odd ones from g. Outlet 1 of both boxes is disconnected, so no
  // counts come between them.
  for (int i = 0; i <= 100; ++i) {
    expected.push_back(std::string(i % 2 == 0 ? "e" : "g") + " 0 list 1");
  }
  expected.insert(expected.end(), {"e 0 list 2", "g 0 list 2"});
  EXPECT_EQ(result.out, lines(expected));
  EXPECT_EQ(result.status, 1);
}

// The second connect is a bad line and not silently accepted, so the status is 1. A doubled cord
// would deliver every message twice.
TEST_F(OvroHost, ACordExistsOnce) {
  const HostRun result = run_script("new e echo\nnew g echo\nconnect e 0 g\nconnect e 0 g\n");
  EXPECT_EQ(result.err,
            lines({R"(script.ovro:4: a patch cord from box "e" outlet 0 to box "g" exists already)",
                   "e: freed", "g: freed"}));
  EXPECT_EQ(result.status, 1);
}

// g has a cord in each direction, and both must go with it. If the cord from e stayed, the send on
// the last line would go on to a box that has been freed. g is freed by delete, hence before e.
TEST_F(OvroHost, DeletingABoxTakesItsCordsAway) {
  const HostRun result = run_script(R"(new e echo
new g echo
connect e 0 g
connect g 0 e
delete g
send e 1
)");
  EXPECT_EQ(result.out, lines({"e 1 list 1", "e 0 list 1"}));
  EXPECT_EQ(result.err, lines({"g: freed", "e: freed"}));
  EXPECT_EQ(result.status, 0);
}

// Every kind of atom that a dictionary file holds survives save and dict:
// the second file is the first, byte for byte, and the atoms read the same.
TEST_F(OvroHost, SavedDictionariesReadBackToTheSameAtoms) {
  // Values that a careless round trip would change. 12345678901234567 is above 2^53 and loses its
  // last digit as a double, 1.0 must not turn into the integer 1, -0.0 must keep its sign, and
  // 5e-324 is the smallest positive double. "words" mixes strings and numbers, "none" is empty.
  write_file("in.json", R"({"schema": "draskel", "order": 4, "big": 12345678901234567,
  "one": 1.0, "tenth": 0.1, "zero": -0.0, "huge": 1e300, "tiny": 5e-324,
  "values": [1, 2.5, -0.0, "inf", "-inf", "nan", 1e-300],
  "words": ["a", "inf", 3], "none": []})");
  const std::string keys = "schema order big one tenth zero huge tiny values words none";
  // Reads d, saves it, reads that file as e and saves again. One box then reads every key of both
  // dictionaries, d first, which fixes the order of the two halves of the output.
  const HostRun result = run_script("dict d in.json\nsave d out.json\ndict e out.json\n"
                                    "save e again.json\nnew x echo\nsend x readdict d " +
                                    keys + "\nsend x readdict e " + keys + "\n");
  EXPECT_EQ(result.err, lines({"x: freed"}));
  EXPECT_EQ(result.status, 0);
  const std::string saved = read_text(work / "out.json");
  // The saved text has a form of its own, with one key a line in the order of the input and 1e300
  // written as 1e+300. It is therefore not equal to in.json, but saving it again must not change
  // it.
  EXPECT_EQ(saved, R"({
  "schema": "draskel",
  "order": 4,
  "big": 12345678901234567,
  "one": 1.0,
  "tenth": 0.1,
  "zero": -0.0,
  "huge": 1e+300,
  "tiny": 5e-324,
  "values": [1, 2.5, -0.0, "inf", "-inf", "nan", 1e-300],
  "words": ["a", "inf", 3],
  "none": []
}
)");
  EXPECT_EQ(read_text(work / "again.json"), saved);
  // readdict prints each key's atoms: the same lines for d and e.
  const std::string out = result.out;
  // The printed lines name the box and the key, not the dictionary, so d and e should give two
  // equal blocks. If one block were longer, the cut would fall in the wrong place and the
  // comparison would fail as well.
  const size_t half = out.size() / 2;
  EXPECT_EQ(out.substr(0, half), out.substr(half));
  // Two empty halves would be equal too, so this makes sure that something was printed. The float
  // 1.0 prints as a plain 1 in text.
  EXPECT_NE(out.find("x 0 one 1\n"), std::string::npos) << out;
}

// save does not create the missing folder "nosuch". Only the start of the error is compared,
// because the path and the reason after it depend on where the test runs.
TEST_F(OvroHost, AnUnwritableSaveIsABadLine) {
  write_file("in.json", R"({"order": 4})");
  const HostRun result = run_script("dict d in.json\nsave d nosuch/out.json\n");
  EXPECT_EQ(result.err.rfind(R"(script.ovro:2: cannot write dictionary "d" to ")", 0), 0u)
      << result.err;
  EXPECT_EQ(result.status, 1);
}

// The parameter is the message that goes to the draskel box, written as in a script after "send
// d".
class OvroHostDesign : public OvroHost, public ::testing::WithParamInterface<const char *> {};

// A sorvane box behind a draskel box's cord sends the lists that it sends for
// the saved dictionary read back with dict: the cord, the registered
// dictionary and its file carry the same filter.
TEST_P(OvroHostDesign, ReachesSorvaneAsItsSavedDictionaryDoes) {
  const std::string message = GetParam();
  // "@name filter" gives the dictionary the name under which save finds it. Outlet 0 is connected
  // to both the printer and s, while outlet 1 is taken off the printer to keep its lists out of
  // the comparison.
  write_file("design.ovro", "new d draskel @name filter\nnew s sorvane @numpoints 16\n"
                            "connect d 0 s\ndisconnect d 1\nsend d " +
                                message + "\nsave filter filter.json\n");
  // No draskel box here: the dictionary comes from the file alone. The box s has the same name and
  // the same number of points as in the first script, since both show in the printed lines.
  write_file("read.ovro", "new s sorvane @numpoints 16\ndict filter filter.json\n"
                          "send s dictionary filter\n");
  const HostRun designed = run({"--modules", SORVANE_MODULE_DIR, "design.ovro"});
  ASSERT_EQ(designed.status, 0) << designed.err;
  EXPECT_EQ(designed.err, "");
  // The draskel box's own message is printed before the lists of s, because the printer was
  // connected first. The second run has no such line, so it is checked and then cut off before the
  // comparison.
  const std::string announced = "d 0 dictionary filter\n";
  ASSERT_EQ(designed.out.rfind(announced, 0), 0u) << designed.out;
  // Must come after the first run, which writes the filter.json that this script reads.
  const HostRun read = run({"--modules", SORVANE_MODULE_DIR, "read.ovro"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(designed.out.substr(announced.size()), read.out);
  // Without this line the test would pass when both runs printed nothing.
  EXPECT_NE(read.out.find("s 0 list "), std::string::npos);
}

// The "sections" and "sos" messages describe the same two rows, with five and with six numbers a
// row: the longer form has a 1 in fourth place, the leading coefficient of the denominator.
INSTANTIATE_TEST_SUITE_P(
    Messages, OvroHostDesign,
    ::testing::Values("chebyshev1 bandpass 4 1 0.2 0.4", "butterworth highpass 5 0.3",
                      "chebyshev2 bandstop 3 50 0.2 0.3", "fir lowpass 21 kaiser 8.6 0.25",
                      "fir lowpass 9 hann 0.3", "sections 1 2 1 -0.5 0.25 0.5 0 -0.5 0 0.81",
                      "sos 1 2 1 1 -0.5 0.25 0.5 0 -0.5 1 0 0.81"));

// The order 0 lies just below the allowed range. The box's own error explains the silence, so
// there is no note about a missing list, and the status is 0 as after other errors that boxes post
// in answer to messages.
TEST_F(OvroHost, DesignBoxRefusalIsReportedAndSendsNothing) {
  const HostRun result = run({"--modules", SORVANE_MODULE_DIR, "-e", "new d draskel", "-e",
                              "send d butterworth lowpass 0 0.2"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            lines({"d: ORDER must be from 1 to 64; the form is: butterworth RESPONSE ORDER EDGE "
                   "[EDGE2] (RESPONSE is lowpass, highpass, bandpass or bandstop; ORDER 1..64; "
                   "edges in (0, 1) of half the sample rate)"}));
  EXPECT_EQ(result.status, 0);
}

TEST_F(OvroHost, DeletedBoxIsGoneAndItsNameFree) {
  const HostRun result = run_script(R"(new e echo
delete e
send e 1
new e echo
send e 2
)");
  EXPECT_EQ(result.out, lines({"e 1 list 1", "e 0 list 2"}));
  EXPECT_EQ(result.err, lines({"e: freed", R"(script.ovro:3: no box "e")", "e: freed"}));
  EXPECT_EQ(result.status, 1);
}

// Holds one of each kind of value that readdict prints: a string, an integer, a float, a list and
// an empty list. Two tests write it to sub/filter.json.
const std::string filter_json = R"({"schema": "draskel", "order": 4, "gain": 0.5,
  "numerator": [1, 0.5, -2], "none": []})";

// The host runs in the folder above sub, where no filter.json exists, so reading it works only if
// the path is taken from the script's own folder.
TEST_F(OvroHost, DictionaryPathsStartInTheScriptFolder) {
  write_file("sub/filter.json", filter_json);
  write_file("sub/other.json", R"({"order": 8})");
  write_file("sub/patch.ovro", R"(dict d filter.json
new e echo
send e readdict d schema order gain numerator none
dict d other.json
send e readdict d order schema
)");
  const HostRun result = run({"--modules", modules, "sub/patch.ovro"});
  // An empty value still prints its key, as "e 0 none". Loading other.json under the name d
  // replaces the dictionary as a whole: order is 8 and schema is gone, hence the "no key" error.
  EXPECT_EQ(result.out, lines({"e 0 schema draskel", "e 0 order 4", "e 0 gain 0.5",
                               "e 0 numerator 1 0.5 -2", "e 0 none", "e 0 order 8"}));
  EXPECT_EQ(result.err, lines({"e: no key schema", "e: freed"}));
  EXPECT_EQ(result.status, 0);
}

// Lines from -e belong to no file, so the dictionary path has to name sub itself. Each -e counts
// as one line, which makes the second one "-e:2", and the two after the bad one still run.
TEST_F(OvroHost, ExecuteLinesRunInOrderFromTheCurrentFolder) {
  write_file("sub/filter.json", filter_json);
  const HostRun result = run({"--modules", modules, "-e", "new e echo", "-e", "send nobody 1", "-e",
                              "dict d sub/filter.json", "-e", "send e readdict d order"});
  EXPECT_EQ(result.out, lines({"e 0 order 4"}));
  EXPECT_EQ(result.err, lines({R"(-e:2: no box "nobody")", "e: freed"}));
  EXPECT_EQ(result.status, 1);
}

// The argument "-" stands for standard input, and errors call it <stdin>, with line numbers
// counted as in a file.
TEST_F(OvroHost, StandardInputIsAScript) {
  const std::string script = "new e echo\nsend e 1\nbogus\n";
  const HostRun result = run({"--modules", modules, "-"}, &script);
  EXPECT_EQ(result.out, lines({"e 1 list 1", "e 0 list 1"}));
  EXPECT_EQ(result.err, lines({R"(<stdin>:3: unknown statement "bogus")", "e: freed"}));
  EXPECT_EQ(result.status, 1);
}

// Both streams go into one pipe here, which is why run is called directly. Output to a pipe is
// normally buffered, so this order holds only if the host writes out its pending lists before each
// error line.
TEST_F(OvroHost, OutputAndErrorsInterleaveInOrder) {
  write_file("script.ovro", "new e echo\nsend e 1\nsend e fail\nbogus\nsend e 2\n");
  const HostRun result = run({"--modules", modules, "script.ovro"}, nullptr, true);
  EXPECT_EQ(result.out, lines({"e 1 list 1", "e 0 list 1", "e: failed with 0 words",
                               R"(script.ovro:4: unknown statement "bogus")", "e 1 list 1",
                               "e 0 list 2", "e: freed"}));
  EXPECT_EQ(result.status, 1);
}

struct UnreadableScriptCase {
  std::string path;
  std::string reason;
};

void PrintTo(const UnreadableScriptCase &c, std::ostream *out) { *out << c.path; }

class OvroHostUnreadableScript : public OvroHost,
                                 public ::testing::WithParamInterface<UnreadableScriptCase> {};

// A script that cannot be opened has no line to blame, so the error starts with the program's
// name. The status is 1, as for a bad line, and not the 2 of a usage error.
TEST_P(OvroHostUnreadableScript, IsOneLineError) {
  fs::create_directories(work / "folder");
  const HostRun result = run({"--modules", modules, GetParam().path});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, lines({"ovro-host: cannot read script \"" + GetParam().path +
                               "\": " + GetParam().reason}));
  EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, OvroHostUnreadableScript,
                         ::testing::Values(UnreadableScriptCase{"nope.ovro",
                                                                "No such file or directory"},
                                           UnreadableScriptCase{"folder", "Is a directory"}));

// Without --modules the host has to search the folder of the build's own modules. The error for an
// unknown class names the full file it looked for and so shows which folder that was.
TEST_F(OvroHost, DefaultModuleFolderIsTheBuildsModuleFolder) {
  const HostRun result = run({"-e", "new x nosuch"});
  EXPECT_EQ(result.err, lines({std::string(R"(-e:1: no class "nosuch": no module file ")") +
                               SORVANE_MODULE_DIR + "/nosuch" + suffix + "\""}));
  EXPECT_EQ(result.status, 1);
}

// Looks for the option names only, so the wording and the layout of the help can change without
// breaking the test.
TEST_F(OvroHost, HelpDescribesTheOptions) {
  const HostRun result = run({"--help"});
  EXPECT_NE(result.out.find("--modules"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("--json"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("-e,--execute"), std::string::npos) << result.out;
  EXPECT_EQ(result.status, 0);
}

class OvroHostUsage : public OvroHost,
                      public ::testing::WithParamInterface<std::vector<std::string>> {};

// The script that some cases name exists and is good, so the status 2 can come only from the
// arguments. The message is not compared, but there must be one, and nothing may be printed as
// output.
TEST_P(OvroHostUsage, ErrorExitsWithStatus2) {
  write_file("script.ovro", "new e echo\n");
  const HostRun result = run(GetParam());
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
  EXPECT_EQ(result.status, 2);
}

// Neither a script nor -e, both at once, and two scripts are all refused. 18446744073709551616 is
// one more than the largest limit, which OvroHostInput accepts. The negative limits are tried in
// both spellings and with a unit, since they must not wrap round to huge sizes, and "nan" is no
// length of time.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OvroHostUsage,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"script.ovro", "-e", "x"},
        std::vector<std::string>{"--bogus", "script.ovro"}, std::vector<std::string>{"--modules"},
        std::vector<std::string>{"a.ovro", "b.ovro"},
        std::vector<std::string>{"--max-dict-size=-1", "script.ovro"},
        std::vector<std::string>{"--max-dict-size", "-1", "script.ovro"},
        std::vector<std::string>{"--max-dict-size=-5MB", "script.ovro"},
        std::vector<std::string>{"--max-dict-size=18446744073709551616", "script.ovro"},
        std::vector<std::string>{"--still-running-after=-1", "script.ovro"},
        std::vector<std::string>{"--still-running-after=nan", "script.ovro"}));

#ifndef _WIN32
// Output that cannot be written is an error: a full device, a full file
// system (a small tmpfs where this test may mount one) and the file size
// limit; the message says why, and the status is 1, in text and JSON.
struct WriteFailureCase {
  std::string name;
  // "tmpfs" falls back to the file size limit where the mount fails, so such a case can pass
  // without a full file system having been tried.
  std::string target; // "/dev/full", "tmpfs" or "ulimit"
  std::vector<std::string> options;
  std::string reason;
};

void PrintTo(const WriteFailureCase &c, std::ostream *out) { *out << c.name; }

class OvroHostWriteFailure : public OvroHost,
                             public ::testing::WithParamInterface<WriteFailureCase> {
protected:
  // Runs even when the test body stopped early. A file system left mounted would outlive the test
  // program, and the next SetUp could not remove the folder it is mounted on.
  void TearDown() override {
    if (mounted) {
      EXPECT_EQ(std::system(("umount " + shell_quote((work / "small").string())).c_str()), 0);
    }
  }
  bool mounted = false;
};

TEST_P(OvroHostWriteFailure, IsAnErrorWithTheReason) {
  const WriteFailureCase &c = GetParam();
  // Far more output than the small file system or the limit takes.
  std::string script = "new e echo\n";
  // A line of 400 numbers is 2000 bytes, and each of the 100 sends prints about as much again:
  // some 200 KB of output against at most 64 KB of room. If the output fitted, no write would fail
  // and the test would have nothing to see.
  const std::string numbers = repeated("1.25 ", 400);
  for (int i = 0; i < 100; ++i) {
    script += "send e " + numbers + "\n";
  }
  write_file("script.ovro", script);
  std::string reason = c.reason;
  // On Linux every write to this device fails for want of space, so no file system has to be
  // prepared.
  if (c.target == "/dev/full") {
    stdout_path = "/dev/full";
  } else {
    fs::create_directories(work / "small");
    const std::string mount = "mount -t tmpfs -o size=64k tmpfs " +
                              shell_quote((work / "small").string()) + " 2>/dev/null";
    // The mount is tried only for the tmpfs cases, and it commonly needs root. Its own complaint
    // is thrown away because a failure is expected and handled below.
    mounted = c.target == "tmpfs" && std::system(mount.c_str()) == 0;
    if (c.target == "tmpfs" && !mounted) {
      // No mount here: the file size limit stands in for the full disk.
      reason = "File too large";
    }
    // Covers the ulimit case and a failed mount alike. The limit is set in the shell that starts
    // the host, so the test program keeps its own. By default a write past the limit raises
    // SIGXFSZ, which ends a process; the message and the status 1 need a host that gets the error
    // back instead.
    if (!mounted) {
      shell_prefix = "ulimit -f 64; ";
    }
    stdout_path = (work / "small" / "out.txt").string();
  }
  std::vector<std::string> args{"--modules", modules};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("script.ovro");
  const HostRun result = run(args);
  // However many lists were lost, the failure is reported once. The box is still freed in the
  // normal way afterwards.
  EXPECT_EQ(
      result.err,
      lines({"ovro-host: cannot write the output: " + reason + "; lists were lost", "e: freed"}));
  EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OvroHostWriteFailure,
    ::testing::Values(
        WriteFailureCase{"dev_full_text", "/dev/full", {}, "No space left on device"},
        WriteFailureCase{"dev_full_json", "/dev/full", {"--json"}, "No space left on device"},
        WriteFailureCase{"full_file_system", "tmpfs", {}, "No space left on device"},
        WriteFailureCase{"full_file_system_json", "tmpfs", {"--json"}, "No space left on device"},
        WriteFailureCase{"file_size_limit", "ulimit", {}, "File too large"}),
    [](const ::testing::TestParamInfo<WriteFailureCase> &info) { return info.param.name; });

// Help is output as well, so losing it must not end with status 0. The message here is shorter: it
// gives no reason, and no lists were lost.
TEST_F(OvroHost, HelpToAFullDeviceIsAnError) {
  stdout_path = "/dev/full";
  const HostRun result = run({"--help"});
  EXPECT_EQ(result.err, lines({"ovro-host: cannot write the output"}));
  EXPECT_EQ(result.status, 1);
}
#endif

// A line that runs long gets notes on stderr while it runs (here after
// 0.1 s, then every 0.25 s), never on stdout; --quiet and 0 turn them off;
// the line after it, which ends in time, gets none.
struct StillRunningCase {
  std::string name;
  std::vector<std::string> options;
  bool notes;
};

void PrintTo(const StillRunningCase &c, std::ostream *out) { *out << c.name; }

class OvroHostStillRunning : public OvroHost,
                             public ::testing::WithParamInterface<StillRunningCase> {};

// The output is compared exactly in every case, so a note that strayed to standard output would
// fail the test even where notes are expected. "wait 900" answers with the 900 it was given.
TEST_P(OvroHostStillRunning, IsNotedOnStderrOnly) {
  const HostRun result = run_script("new e echo\nsend e wait 900\nsend e 1\n", GetParam().options);
  EXPECT_EQ(result.out, lines({"e 0 list 900", "e 1 list 1", "e 0 list 1"}));
  EXPECT_EQ(result.status, 0);
  std::istringstream err(result.err);
  std::vector<std::string> notes;
  std::string line;
  while (std::getline(err, line)) {
    // Sets the line of the destructor aside, so that whatever else is on stderr has to be a note.
    if (line != "e: freed") {
      notes.push_back(line);
    }
  }
  if (!GetParam().notes) {
    EXPECT_TRUE(notes.empty()) << result.err;
    return;
  }
  // The number of notes is left open because it depends on how busy the machine is; at least one
  // must come within the wait.
  ASSERT_FALSE(notes.empty()) << "no note in 0.9 s";
  double previous = 0;
  for (const std::string &note : notes) {
    const std::string start = "script.ovro:2: note: line 2 is still running, ";
    ASSERT_EQ(note.rfind(start, 0), 0u) << note;
    ASSERT_TRUE(note.ends_with(" s so far")) << note;
    // stod reads the number and stops at the blank before "s so far". The times must be at least
    // the 0.1 s asked for and must grow from note to note, which also catches one note printed
    // twice.
    const double seconds = std::stod(note.substr(start.size()));
    EXPECT_GE(seconds, 0.1) << note;
    EXPECT_GT(seconds, previous) << note;
    previous = seconds;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, OvroHostStillRunning,
    ::testing::Values(StillRunningCase{"after_0_1_s", {"--still-running-after", "0.1"}, true},
                      StillRunningCase{"quiet", {"--still-running-after", "0.1", "--quiet"}, false},
                      StillRunningCase{"never", {"--still-running-after", "0"}, false},
                      StillRunningCase{"default_2_s", {}, false}),
    [](const ::testing::TestParamInfo<StillRunningCase> &info) { return info.param.name; });

// What a sorvane box does silently with its input gets a note on stderr, on
// the line of the script it comes from; the exit status stays 0, and --quiet
// drops the notes but not the box's own errors.
struct SorvaneNotesCase {
  std::vector<std::string> options;
  // False for --quiet, where the expected lines are cut down to the box's own error.
  bool notes;
};

class OvroHostSorvaneNotes : public OvroHost,
                             public ::testing::WithParamInterface<SorvaneNotesCase> {};

// One script makes a sorvane box and gives it one questionable input after another. The line
// numbers in the notes follow from the order of the statements, so a statement put in the middle
// shifts all that come after it.
TEST_P(OvroHostSorvaneNotes, SayWhatTheBoxDidSilently) {
  write_file("strings.json",
             R"({"schema": "draskel", "numerator": ["1", "0.5"], "zeroes": ["1+0j", "-1+0j"]})");
  // Key names that the box does not read, though each is close enough to a known one for a
  // suggestion. Neither form of a filter is complete, so the box posts an error of its own as
  // well.
  write_file("keys.json",
             R"({"schema": "draskel", "b": [1, 1], "a": [1, -0.5], "zeros": [0, 0], "k": 1})");
  write_file("other.json", R"({"schema": "butterworth", "numerator": [1], "denominator": [1]})");
  // The denominator starts with 2. Dividing every coefficient by it gives the advice in the note:
  // numerator 0.5 and denominator 1, -0.5.
  write_file("unnormalised.json",
             R"({"schema": "draskel", "numerator": [1], "denominator": [2, -1]})");
  write_file(
      "roots.json",
      R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0, -1, 0, 0.5], "poles": [0.5, 0.5, 0.5]})");
  write_file(
      "script.ovro",
      lines({R"(new f sorvane @numpoints 40000)", R"(send f numpoints 4)", R"(disconnect f all)",
             R"(send f 1 -0.5a 0 1,5 0x1p)", R"(send f 1 2 1 2 -1 0.5)", R"(dict s strings.json)",
             R"(dict k keys.json)", R"(send f dictionary k)", R"(dict o other.json)",
             R"(send f dictionary o)", R"(send f dictionary nowhere)",
             R"(dict a unnormalised.json)", R"(send f dictionary a)", R"(dict m roots.json)",
             R"(send f dictionary m)", R"(send f numpoints -3)", R"(send f 1 0 0 0 0)"}));
  std::vector<std::string> args{"--modules", SORVANE_MODULE_DIR};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("script.ovro");
  const HostRun result = run(args);
  const std::vector<std::string> notes{
      R"(script.ovro:1: note: box "f": numpoints 40000 is above 32767, the most one list carries: every list has 32767 values)",
      R"(script.ovro:4: note: box "f": "-0.5a" is not a number: it is sent as a symbol, which the box takes as 0; it has "a" after the number -0.5: write the number alone)",
      R"(script.ovro:4: note: box "f": "1,5" is not a number: it is sent as a symbol, which the box takes as 0; decimals take a point: write 1.5)",
      R"(script.ovro:4: note: box "f": "0x1p" is not a number: it is sent as a symbol, which the box takes as 0; hexadecimal numbers are not read: write it in decimal)",
      R"(script.ovro:5: note: box "f" sent no list in answer to "list 1 2 1 2 -1 0.5")",
      R"(script.ovro:5: note: box "f": a list to the box is five numbers b0 b1 b2 a1 a2, the biquad (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); this one has 6, and the box ignored it. A SciPy row b0 b1 b2 a0 a1 a2 has six: leave a0 out after dividing the others by it: 0.5 1 0.5 -0.5 0.25)",
      R"(script.ovro:6: note: dictionary file "strings.json": key "numerator" holds 2 numbers written as strings ("1", "0.5"), which a sorvane box takes as 0: write [1, 0.5] without quotes)",
      R"(script.ovro:6: note: dictionary file "strings.json": key "zeroes" holds 2 complex numbers written as strings ("1+0j", "-1+0j"), which a sorvane box takes as 0: write the real and imaginary parts in turn, without quotes: [1, 0, -1, 0])",
      R"(f: invalid filter specification)",
      R"(script.ovro:8: note: box "f": dictionary "k": the box does not read the key(s) "b" (did you mean "numerator"?), "a" (did you mean "denominator"?), "zeros" (did you mean "zeroes"?), "k" (did you mean "gain"?); it holds neither form completely, so the box refused it: the coefficient form lacks "numerator" and "denominator", the zero-pole form lacks "gain", "zeroes" and "poles")",
      R"(script.ovro:10: note: box "f" sent no list in answer to "dictionary o")",
      R"(script.ovro:10: note: box "f": the "schema" of dictionary "o" is "butterworth", and the box reads only the schema "draskel": it ignored the dictionary; write "schema": "draskel" if it holds a filter for the box)",
      R"(script.ovro:11: note: box "f" sent no list in answer to "dictionary nowhere")",
      R"(script.ovro:11: note: box "f": no dictionary "nowhere" is registered, and the box ignored the message; register it first with "dict nowhere FILE.json")",
      R"(script.ovro:13: note: box "f" sent no list in answer to "dictionary a")",
      R"(script.ovro:13: note: box "f": dictionary "a": the denominator starts with 2, not 1: magnitude and phase divide by [2, -1] as stored, while the impulse and step responses run the recursion of [1, -1] (a[0] taken as 1); for one filter in every list, divide every coefficient by 2: "numerator": [0.5], "denominator": [1, -0.5])",
      R"(script.ovro:15: note: box "f" sent no list in answer to "dictionary m")",
      R"(script.ovro:15: note: box "f": dictionary "m": it has 2 zeroes but 1 pole: the box uses the first 1 zero and not the last 1; to use them all, add 1 pole at z = 0 (0, 0 in "poles" for each), which only delays the response)",
      R"(script.ovro:15: note: box "f": dictionary "m": "poles" holds 3 values, real and imaginary parts in pairs: the box drops the last one; give both parts of every pole (0 for a real one))",
      R"(script.ovro:16: note: box "f": numpoints -3 is below 0: every list is empty; give a number of points from 1 to 32767)"};
  std::vector<std::string> expected;
  // With notes on, every line is expected. With --quiet the lines holding ": note: " drop out, and
  // only "f: invalid filter specification" is left, so one list serves both cases.
  std::copy_if(notes.begin(), notes.end(), std::back_inserter(expected),
               [&](const std::string &line) {
                 return GetParam().notes || line.find(": note: ") == std::string::npos;
               });
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, lines(expected));
  // Neither the notes nor the box's error make a line bad, so the status is 0 in both cases.
  EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Options, OvroHostSorvaneNotes,
                         ::testing::Values(SorvaneNotesCase{{}, true},
                                           SorvaneNotesCase{{"--quiet"}, false}));

} // namespace
