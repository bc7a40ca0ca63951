// ovro-host: the headless host. Runs a patch script (a file, "-" for
// standard input, or -e lines) and prints every list that reaches its
// printer; --plot draws each box's latest lists, --csv writes them as a
// table. A message that brings no list gets a note on stderr (--quiet
// leaves it out). Exit status: 0 when every line ran, 1 when a line was
// bad, a list was lost, the script could not be read, the output or a plot
// or CSV file could not be written or memory ran out, 2 for a usage error
// (--plot, too, in a build without plots).
#include "patch.h"
#include "plot.h"
#include "plot_csv.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// CLI11 has its own codes above 100 for each kind of parse error; the host
// uses the common status 2 for every one of them.
constexpr int usage_error_status = 2;
constexpr int script_error_status = 1;

// Opens the script file; an empty result, or the reason it cannot be read.
// A folder opens as a file on some systems and then reads as empty.
std::string open_script(const std::string &path, std::ifstream &file) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    return std::make_error_code(std::errc::is_a_directory).message();
  }
  file.open(path);
  return file ? std::string() : std::generic_category().message(errno);
}

// The folder --modules defaults to. On Linux the build's module folder; on
// Windows the installed layout's, modules\ beside the folder of
// ovro-host.exe (bin\), so that the host and module files can be moved
// together.
std::string default_module_folder() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  if (length != 0) {
    path.resize(length);
    return (std::filesystem::path(path).parent_path().parent_path() / "modules").string();
  }
#endif
  return OVRO_HOST_DEFAULT_MODULE_DIR;
}

// --max-dict-size: a number of bytes, with or without a unit, that fits
// 64 bits; a negative one would wrap round to no limit at all.
std::string read_byte_size(std::string &text) {
  if (text.find('-') != std::string::npos) {
    return "a size of 0 bytes or more";
  }
  uintmax_t digits = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), digits).ec ==
      std::errc::result_out_of_range) {
    return "a size that fits 64 bits";
  }
  std::string bytes = text;
  const std::string error = CLI::AsSizeValue(false)(bytes);
  if (!error.empty()) {
    return error;
  }
  uintmax_t value = 0;
  const auto [end, failure] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  if (failure != std::errc{} || end != bytes.data() + bytes.size()) {
    return "a size that fits 64 bits";
  }
  text = bytes;
  return {};
}

int run(int argc, char **argv) {
  CLI::App app{"Runs an Ovro patch script headless and prints what reaches the printer.\n"
               "Statements: new BOX CLASS [ARGS...] | dict NAME FILE.json |\n"
               "  save NAME FILE.json | send BOX SELECTOR [ATOMS...] |\n"
               "  connect BOX OUTLET... (to the printer) | connect BOX OUTLET BOX2 [INLET] |\n"
               "  disconnect (the same forms) | delete BOX   (# starts a comment)",
               "ovro-host"};
  std::string script;
  std::vector<std::string> lines;
  bool json = false;
  bool quiet = false;
  std::string module_folder = default_module_folder();
  std::string plot_file;
  PlotOptions plot_options;

  CLI::Option *script_option =
      app.add_option("script", script, "Patch script file, or - for standard input");
  CLI::Option *line_option =
      app.add_option("-e,--execute", lines, "One script line; repeat for more, run in order")
          ->allow_extra_args(false);
  script_option->excludes(line_option);
  app.add_flag("--json", json, "Print one JSON object a line instead of text");
  app.add_flag("--quiet", quiet,
               "Leave out the notes on messages that brought no list, on long lines\n"
               "and on stability");
  double still_running_seconds = 2;
  app.add_option("--still-running-after", still_running_seconds,
                 "Note on stderr that a line is still running after this many seconds,\n"
                 "and again every 2.5 times as long; 0 for never")
      ->type_name("SECONDS")
      ->check(
          [](const std::string &text) {
            // CLI::Range lets NaN through.
            double value = 0;
            const bool seconds =
                CLI::detail::lexical_cast(text, value) && value >= 0 && value <= 1e6;
            return seconds ? std::string() : "a number of seconds from 0 to 1e6";
          },
          "")
      ->capture_default_str();
  app.add_option("--modules", module_folder, "Folder of the module files")->capture_default_str();
  uintmax_t max_dictionary_bytes = default_max_dictionary_bytes;
  app.add_option("--max-dict-size", max_dictionary_bytes,
                 "Largest dictionary file that dict reads, in bytes (or with a unit: 64MB)")
      ->transform(CLI::Validator(read_byte_size, "SIZE"))
      ->capture_default_str();
  CLI::Option *plot_option =
      app.add_option("--plot", plot_file,
                     "After the script, draw each box's latest six lists into the file;\n"
                     "with several boxes, one file per box: FILE-BOX.svg or .png (see --overlay)")
          ->type_name("FILE.svg|FILE.png")
          ->check(
              [](const std::string &path) {
                return plot_format(path) ? std::string() : "a plot file ends in .svg or .png";
              },
              "");
  CLI::Option *linear_option = app.add_flag("--linear", plot_options.linear_magnitude,
                                            "Plot the magnitude as a linear ratio instead of in dB")
                                   ->needs(plot_option);
  app.add_flag("--logfreq", plot_options.log_frequency, "Plot over a log frequency axis")
      ->needs(plot_option);
  // CLI11's number checks let NaN through; these take finite numbers above 0.
  const CLI::Validator positive_finite(
      [](const std::string &text) {
        double value = 0;
        const bool positive = CLI::detail::lexical_cast(text, value) && value > 0 &&
                              value <= std::numeric_limits<double>::max();
        return positive ? std::string() : "a finite number above 0";
      },
      "");
  std::string csv_file;
  CLI::Option *csv_option =
      app.add_option("--csv", csv_file,
                     "After the script, write every box's latest six lists as the columns\n"
                     "of one CSV file, with the sample index and the frequency")
          ->type_name("FILE.csv");
  CLI::Option *sample_rate_option =
      app.add_option("--samplerate", plot_options.sample_rate,
                     "Plot frequencies in Hz at this sample rate instead of cycles/sample\n"
                     "(and add a column in Hz to --csv)")
          ->type_name("HZ")
          ->check(positive_finite);
  app.add_option("--db-range", plot_options.decibel_range,
                 "How far below its highest value the magnitude plot shows, in dB")
      ->type_name("DB")
      ->check(positive_finite)
      ->capture_default_str()
      ->needs(plot_option)
      // By pointer: CLI11 finds an option by name in a noexcept function
      // that allocates, which would end the process without memory.
      ->excludes(linear_option);
  std::pair<int64_t, int64_t> time_range;
  CLI::Option *time_range_option =
      app.add_option("--time-range", time_range,
                     "Plot the impulse and step responses from sample N0 to N1\n"
                     "(by default up to where they settle within 1e-4)")
          ->type_name("N0 N1")
          ->needs(plot_option);
  std::pair<double, double> frequency_range;
  CLI::Option *frequency_range_option =
      app.add_option("--freq-range", frequency_range,
                     "Plot the frequency panels from F0 to F1, in cycles/sample\n"
                     "or in Hz with --samplerate")
          ->type_name("F0 F1")
          ->needs(plot_option);
  app.add_flag("--degrees", plot_options.degrees, "Plot the phase in degrees")->needs(plot_option);
  app.add_flag("--overlay", plot_options.overlay,
               "Draw every box into the one plot file, one colour and legend entry each")
      ->needs(plot_option);
#if !OVRO_HOST_HAS_PLOTS
  // A build without plots keeps --plot and what needs it out of --help, and
  // refuses it below before the script runs.
  for (CLI::Option *option : app.get_options()) {
    if (option == plot_option || option->get_needs().count(plot_option) != 0) {
      option->group("");
    }
  }
#endif
  app.footer("Exit status: 0 when every line ran, 1 when a line was bad, a list was lost,\n"
             "the script could not be read, the output or a plot or CSV file could not be\n"
             "written or memory ran out, 2 for a usage error.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    return app.exit(error) == 0 ? 0 : usage_error_status;
  }
  if (*sample_rate_option && !*plot_option && !*csv_option) {
    std::cerr << "ovro-host: --samplerate requires --plot or --csv\n"
              << "Run with --help for more information." << std::endl;
    return usage_error_status;
  }
  if (*time_range_option) {
    if (time_range.first < 0 || time_range.second < time_range.first) {
      std::cerr << "ovro-host: --time-range: N0 N1 are sample indices with 0 <= N0 <= N1"
                << std::endl;
      return usage_error_status;
    }
    plot_options.time_range = PlotOptions::SampleRange{time_range.first, time_range.second};
  }
  if (*frequency_range_option) {
    const double highest = plot_options.sample_rate > 0 ? plot_options.sample_rate / 2 : 0.5;
    if (!(frequency_range.first >= 0 && frequency_range.first < frequency_range.second &&
          frequency_range.second <= highest)) {
      std::cerr << "ovro-host: --freq-range: F0 F1 with 0 <= F0 < F1 <= " << highest
                << (plot_options.sample_rate > 0 ? " Hz, half the sample rate"
                                                 : " cycles/sample (Hz with --samplerate)")
                << std::endl;
      return usage_error_status;
    }
    plot_options.frequency_range = AxisRange{frequency_range.first, frequency_range.second};
  }
#if !OVRO_HOST_HAS_PLOTS
  if (*plot_option) {
    std::cerr << "ovro-host: --plot is not available: this ovro-host was built without PLplot,\n"
              << "which draws the plots; the Linux build has them." << std::endl;
    return usage_error_status;
  }
#endif
  if (!*script_option && !*line_option) {
    std::cerr << "ovro-host: give a script file, - for standard input, or -e LINE\n"
              << "Run with --help for more information." << std::endl;
    return usage_error_status;
  }

  const auto still_running_after = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(still_running_seconds));
  Patch patch({module_folder, json ? OutputFormat::json : OutputFormat::text, !quiet,
               max_dictionary_bytes, still_running_after},
              std::cout, std::cerr);
  if (*line_option) {
    // -e lines, like standard input, find relative files from the current folder.
    const ScriptOrigin origin{"-e", {}};
    int64_t line_number = 0;
    for (const std::string &line : lines) {
      patch.run_line(line, origin, ++line_number);
    }
  } else if (script == "-") {
    patch.run_stream(std::cin, ScriptOrigin{"<stdin>", {}});
  } else {
    std::ifstream file;
    const std::string reason = open_script(script, file);
    if (!reason.empty()) {
      std::cerr << "ovro-host: cannot read script \"" << script << "\": " << reason << std::endl;
      return script_error_status;
    }
    // A script's relative files start in its own folder.
    patch.run_stream(file, ScriptOrigin{script, std::filesystem::path(script).parent_path()});
  }
  plot_options.quiet = quiet;
  // Plots draw from the boxes, which finish() deletes.
  const bool plotted =
      !*plot_option || write_plots(patch.boxes(), plot_file, plot_options, std::cerr);
  const bool tabled =
      !*csv_option || write_csv(patch.boxes(), csv_file, plot_options.sample_rate, std::cerr);
  patch.finish();
  const bool written = patch.flush_output();
  return patch.failed() || !plotted || !tabled || !written ? script_error_status : 0;
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
  // The Windows C library leaves standard output unbuffered on a character
  // device (the NUL device among them), where every piece of a line would
  // be a system call of its own; each line is still flushed whole.
  std::setvbuf(stdout, nullptr, _IOFBF, 64 << 10);
#endif
#ifdef __GLIBC__
  // Each message takes and frees blocks of the same sizes as the one before
  // (the lists, the box's working arrays): freed memory stays in the heap
  // for the next one. By default glibc maps blocks above 128 kB afresh and
  // gives freed ones back at once, so that every message would fault in
  // new pages, more so once the host keeps its own list copies warm.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
#ifdef SIGXFSZ
  // A write past the file size limit then fails and is reported, where the
  // signal would end the process with the file cut short.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  int status = script_error_status;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fputs("ovro-host: out of memory\n", stderr);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "ovro-host: %s\n", error.what());
  }
  // What the command line printed (--help, say) is checked too.
  std::cout.flush();
  if (!std::cout && status == 0) {
    std::fputs("ovro-host: cannot write the output\n", stderr);
    status = script_error_status;
  }
  return status;
}
