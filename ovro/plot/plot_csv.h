// ovro-host --csv: the latest six lists of every box with the six outlets
// of a filter analysis as the columns of one CSV file, the form that a
// spreadsheet opens.
#pragma once

#include "patch.h"

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

// The table: a header line, then one line a point. The first columns are
// the sample index n, the normalised frequency of point n (n / (2 N) cycles
// per sample, N the length of the longest frequency list) and, with a
// sample rate, that frequency in Hz; then six columns a box,
// "BOX.magnitude", "BOX.phase", "BOX.phase_delay", "BOX.group_delay",
// "BOX.impulse", "BOX.step". A box whose frequency lists have another
// length than N has frequency columns of its own before them
// ("BOX.frequency"), or, when they differ among themselves, each such list
// ("BOX.magnitude.frequency"). A
// list that is shorter than the table, or was never sent, leaves its cells
// empty. Numbers read back to the same double; infinities and NaN are
// inf, -inf and nan; texts and names with commas, quotes or line breaks
// are quoted.
std::string csv_table(std::span<const BoxRecord *const> boxes, double sample_rate);

// Writes the table of the boxes that have six outlets to the file and
// reports on err, as "ovro-host: ..." lines, every box it leaves out and a
// file it cannot write. True when the file was written with every box.
bool write_csv(const std::vector<BoxRecord> &boxes, const std::filesystem::path &path,
               double sample_rate, std::ostream &err);
