// Writing the lists of the boxes as the columns of a CSV file.
#include "plot_csv.h"

#include "format.h"
#include "replace_file.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

// Builds the whole table as one string and then hands it to replace_file. csv_table first collects
// columns, each a header, a length and a function from row to cell, and only then walks them row
// by row, since the row count depends on all the lengths. The columns point into the boxes' lists,
// so these must stay unchanged until the table is done. write_csv passes on only boxes with
// exactly six outlets, which the fixed outlet indices rely on.
constexpr size_t outlet_count = 6;
constexpr size_t frequency_outlets = 4; // outlets 0 to 3 are over frequency
constexpr std::array<std::string_view, outlet_count> list_names{
    "magnitude", "phase", "phase_delay", "group_delay", "impulse", "step"};

// A cell as CSV writes it: quoted, with its quotes doubled, when it holds
// a comma, a quote or a line break.
std::string cell(std::string_view text) {
  // For example a,"b" becomes "a,""b""", while text without these characters is returned as it is.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + '"';
}

// Frequency point n of a list of `length` points, in cycles per sample.
double frequency(size_t n, size_t length) {
  // The points stop short of 0.5: a length of 4 gives 0, 0.125, 0.25 and 0.375.
  return static_cast<double>(n) * (1.0 / static_cast<double>(length)) * 0.5;
}

// A column: its header and, for each row, its cell (empty past its end).
struct Column {
  std::string header;
  size_t length = 0;
  // Called only for rows below length; the functions do no range check of their own.
  std::function<std::string(size_t)> at;
};

std::vector<Column> frequency_columns(const std::string &prefix, size_t length,
                                      double sample_rate) {
  std::vector<Column> columns;
  columns.push_back({prefix + "frequency", length,
                     [length](size_t n) { return format_value(frequency(n, length)); }});
  // A rate of zero or below leaves the Hz column out.
  if (sample_rate > 0) {
    columns.push_back({prefix + "frequency_hz", length, [length, sample_rate](size_t n) {
                         return format_value(frequency(n, length) * sample_rate);
                       }});
  }
  return columns;
}

} // namespace

std::string csv_table(std::span<const BoxRecord *const> boxes, double sample_rate) {
  size_t frequency_length = 0;
  for (const BoxRecord *box : boxes) {
    for (size_t outlet = 0; outlet < frequency_outlets; ++outlet) {
      if (const auto &sent = box->outlets.at(outlet).sent) {
        frequency_length = std::max(frequency_length, sent->values.size());
      }
    }
  }
  std::vector<Column> columns;
  // The length 0 is a placeholder until the row count is known.
  columns.push_back({"n", 0, [](size_t n) { return std::to_string(n); }});
  for (Column &column : frequency_columns("", frequency_length, sample_rate)) {
    columns.push_back(std::move(column));
  }
  for (const BoxRecord *box : boxes) {
    // A box whose frequency lists share a length of their own gets one set
    // of frequency columns, a box with several lengths a set a list.
    std::vector<size_t> lengths;
    for (size_t outlet = 0; outlet < frequency_outlets; ++outlet) {
      // Unsent and empty lists are passed over, so they do not make a box count as having several
      // lengths.
      if (const auto &sent = box->outlets.at(outlet).sent; sent && !sent->values.empty()) {
        lengths.push_back(sent->values.size());
      }
    }
    const bool one_length =
        !lengths.empty() && std::all_of(lengths.begin(), lengths.end(),
                                        [&](size_t length) { return length == lengths[0]; });
    // With a longest list of 512, a box whose frequency lists all have 256 points gets one
    // "BOX.frequency" here; a box that mixes 512 and 256 gets a column before each 256 list in the
    // loop below.
    if (one_length && lengths[0] != frequency_length) {
      for (Column &column : frequency_columns(box->name + ".", lengths[0], sample_rate)) {
        columns.push_back(std::move(column));
      }
    }
    for (size_t outlet = 0; outlet < outlet_count; ++outlet) {
      const std::string name = box->name + "." + std::string(list_names[outlet]);
      const std::optional<SentList> &sent = box->outlets.at(outlet).sent;
      const size_t length = sent ? sent->values.size() : 0;
      if (!one_length && outlet < frequency_outlets && length != frequency_length && length > 0) {
        for (Column &column : frequency_columns(name + ".", length, sample_rate)) {
          columns.push_back(std::move(column));
        }
      }
      const std::vector<Value> *values = sent ? &sent->values : nullptr;
      // values is null for a list never sent, but its length is then 0 and the function is not
      // called.
      columns.push_back({name, length, [values](size_t n) { return format_value((*values)[n]); }});
    }
  }
  // The impulse and step lists can be longer than the frequency lists, so every column counts.
  size_t rows = frequency_length;
  for (const Column &column : columns) {
    rows = std::max(rows, column.length);
  }
  columns.front().length = rows;
  std::string table;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      table += ',';
    }
    table += cell(columns[i].header);
  }
  table += '\n';
  for (size_t n = 0; n < rows; ++n) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) {
        table += ',';
      }
      // A column past its end still gets its comma, which keeps the number of fields the same in
      // each line.
      if (n < columns[i].length) {
        table += cell(columns[i].at(n));
      }
    }
    table += '\n';
  }
  return table;
}

bool write_csv(const std::vector<BoxRecord> &boxes, const std::filesystem::path &path,
               double sample_rate, std::ostream &err) {
  std::vector<const BoxRecord *> written;
  bool complete = true;
  for (const BoxRecord &box : boxes) {
    if (box.outlets.size() == outlet_count) {
      written.push_back(&box);
    } else {
      err << "ovro-host: no CSV columns of box \"" << box.name << "\" (" << box.class_name
          << "): it has " << box.outlets.size() << " outlets, not the six of a filter analysis"
          << std::endl;
      // The box makes the result false, yet the file is still written with the others.
      complete = false;
    }
  }
  // With no box left this still writes a table, of the header line alone; an empty reason means
  // success.
  const std::string reason = replace_file(path, csv_table(written, sample_rate));
  if (!reason.empty()) {
    err << "ovro-host: cannot write CSV \"" << path.generic_string() << "\": " << reason
        << std::endl;
    return false;
  }
  return complete;
}
