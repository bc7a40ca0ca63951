// The design messages of a draskel box: each reads its words and numbers,
// checks them, designs the filter and publishes it. A bad request is
// reported with the accepted form and changes nothing.
#include "draskel/designed_filter.h"
#include "draskel/draskel.h"

#include "design/fir_design.h"

#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// A refused request: what is wrong, for object_error.
struct request_problem {
  // Thrown by the reading functions below and caught in run, which joins the text to the accepted
  // form of the message. The texts are therefore short clauses without a full stop.
  std::string text;
};

// Spliced into the butterworth form text. The words themselves are matched through response_name
// in read_response, so a change to the accepted words has to be made in both places.
constexpr const char *response_words = "RESPONSE is lowpass, highpass, bandpass or bandstop";

// The message's atoms, read from the front.
class atom_reader {
public:
  // A negative argc cast to std::size_t would become a huge length, so a count that is not
  // positive, or a null argv, gives an empty span. The reader then reports the first argument as
  // missing.
  atom_reader(int64_t argc, const ovro_atom *argv)
      : atoms_(argv, argc > 0 && argv != nullptr ? static_cast<std::size_t>(argc) : 0) {}

  // Cannot wrap below zero, since take stops advancing next_ at the size of the span.
  std::size_t left() const { return atoms_.size() - next_; }

  std::string word(const char *what) {
    const ovro_atom &atom = take(what);
    // The type is checked before value.s is read, because the other atom types keep a number in
    // that value. A number where a word belongs is refused, not converted to text.
    if (atom.type != OVRO_T_SYMBOL || atom.value.s == nullptr) {
      throw request_problem{std::string(what) + " must be a word"};
    }
    return atom.value.s->name;
  }

  double number(const char *what) {
    const ovro_atom &atom = take(what);
    // Integer and float atoms both count as numbers, so an edge or a ripple may be typed either
    // way; atom_getfloat turns them into a double.
    if (atom.type != OVRO_T_FLOAT && atom.type != OVRO_T_LONG) {
      throw request_problem{std::string(what) + " must be a number"};
    }
    const double value = atom_getfloat(&atom);
    if (!std::isfinite(value)) {
      throw request_problem{std::string(what) + " must be finite"};
    }
    return value;
  }

  // A whole number within [low, high].
  int whole(const char *what, int low, int high) {
    const double value = number(what);
    // A float without a fraction passes, so 4.0 is taken as 4 while 4.5 is refused.
    if (value != std::floor(value)) {
      throw request_problem{std::string(what) + " must be a whole number"};
    }
    // Compared as a double before the cast, since converting a value outside the range of int,
    // such as 1e12, is undefined behaviour.
    if (value < low || value > high) {
      throw request_problem{std::string(what) + " must be from " + std::to_string(low) + " to " +
                            std::to_string(high)};
    }
    return static_cast<int>(value);
  }

  // Called after the last expected argument. Without it a lowpass given two edges would be
  // designed from the first and the second silently ignored.
  void finish() const {
    if (left() > 0) {
      throw request_problem{"too many numbers"};
    }
  }

private:
  // The one place where next_ moves, so the bounds check here covers every read. The argument's
  // name goes into the error, as in "missing ORDER".
  const ovro_atom &take(const char *what) {
    if (next_ == atoms_.size()) {
      throw request_problem{std::string("missing ") + what};
    }
    return atoms_[next_++];
  }

  // A view of the host's argument array, not a copy: a reader must not outlive the message call
  // that made it.
  std::span<const ovro_atom> atoms_;
  std::size_t next_ = 0;
};

// Compares with response_name, so the words accepted are exactly those later written as the
// filter's response. The match is case-sensitive.
filter_response read_response(atom_reader &reader) {
  const std::string word = reader.word("RESPONSE");
  for (filter_response response : {filter_response::lowpass, filter_response::highpass,
                                   filter_response::bandpass, filter_response::bandstop}) {
    if (word == response_name(response)) {
      return response;
    }
  }
  throw request_problem{"unknown response \"" + word + "\""};
}

bool is_band(filter_response response) {
  return response == filter_response::bandpass || response == filter_response::bandstop;
}

// EDGE, or EDGE EDGE2 for a band response; then nothing more.
void read_edges(atom_reader &reader, filter_response response, double (&edges)[2]) {
  edges[0] = reader.number(is_band(response) ? "EDGE (a band response takes two)" : "EDGE");
  // The two reads are separate statements so that the lower position in the message fills
  // edges[0]. A lowpass or highpass leaves edges[1] at 0.
  edges[1] = is_band(response) ? reader.number("EDGE2 (a band response takes two)") : 0.0;
  reader.finish();
}

std::optional<window_kind> window_named(const std::string &word) {
  struct named {
    const char *name;
    window_kind kind;
  };
  constexpr named windows[] = {{"rectangular", window_kind::rectangular},
                               {"bartlett", window_kind::bartlett},
                               {"hann", window_kind::hann},
                               {"hamming", window_kind::hamming},
                               {"blackman", window_kind::blackman},
                               {"kaiser", window_kind::kaiser}};
  for (const named &window : windows) {
    if (word == window.name) {
      return window.kind;
    }
  }
  return std::nullopt;
}

// The reads follow the word order of the message: "chebyshev1 lowpass 4 0.5 0.25" gives order 4,
// 0.5 decibels and edges {0.25, 0}. Butterworth has no decibel argument, so its edges come right
// after the order.
designed_filter read_iir(iir_family family, int64_t argc, ovro_atom *argv) {
  atom_reader reader(argc, argv);
  iir_request request{};
  request.family = family;
  request.response = read_response(reader);
  request.order = reader.whole("ORDER", 1, iir_order_limit);
  if (family == iir_family::chebyshev1) {
    request.decibels = reader.number("RIPPLE_DB");
  } else if (family == iir_family::chebyshev2) {
    request.decibels = reader.number("ATTENUATION_DB");
  }
  read_edges(reader, request.response, request.edges);
  // The reader has only established that edges and decibels are finite; design_iir_filter requires
  // a request for which this check returns an empty text.
  if (std::string problem = iir_request_problem(request); !problem.empty()) {
    throw request_problem{problem};
  }
  return design_iir_filter(request);
}

designed_filter read_fir(int64_t argc, ovro_atom *argv) {
  atom_reader reader(argc, argv);
  fir_request request{};
  request.response = read_response(reader);
  // The lower bound of 1 also meets the precondition of design_fir_filter, which needs at least
  // one tap.
  request.taps = reader.whole("TAPS", 1, draskel_fir_taps_limit);
  const std::string window = reader.word("WINDOW");
  const std::optional<window_kind> kind = window_named(window);
  if (!kind) {
    throw request_problem{"unknown window \"" + window +
                          "\" (rectangular, bartlett, hann, hamming, blackman or kaiser)"};
  }
  request.window.kind = *kind;
  if (*kind == window_kind::kaiser) {
    // The beta is told from the edges by their count.
    const std::size_t edges = is_band(request.response) ? 2 : 1;
    // A lowpass needs two numbers here and a bandpass three. "kaiser 0.2 0.4" for a bandpass is
    // refused at once, where reading on would take 0.2 as the beta and then complain of a missing
    // edge. Surplus numbers are left for read_edges to refuse.
    if (reader.left() <= edges) {
      throw request_problem{"kaiser needs its beta before the edges"};
    }
    request.window.kaiser_beta = reader.number("BETA");
  }
  read_edges(reader, request.response, request.edges);
  if (std::string problem = fir_request_problem(request); !problem.empty()) {
    throw request_problem{problem};
  }
  const std::vector<double> taps = design_fir(request);
  return design_fir_filter(taps, request.response);
}

// Every number of the message as sections of the given width: 5 (b0 b1 b2
// a1 a2) or 6 (b0 b1 b2 a0 a1 a2, divided through by a0).
designed_filter read_cascade(std::size_t width, int64_t argc, ovro_atom *argv) {
  atom_reader reader(argc, argv);
  // Tested on its own because 0 is a multiple of any width and would pass the next check as an
  // empty cascade.
  if (reader.left() == 0) {
    throw request_problem{"no sections"};
  }
  // Twelve numbers make two sections of width 6 but are refused at width 5. Once this holds, the
  // loop below uses up the atoms exactly and needs no call to finish.
  if (reader.left() % width != 0) {
    throw request_problem{std::to_string(reader.left()) + " numbers are not a whole count of " +
                          std::to_string(width) + "-number sections"};
  }
  const std::size_t count = reader.left() / width;
  // Checked before the vector is allocated and before any coefficient is read.
  if (count > static_cast<std::size_t>(draskel_sections_limit)) {
    throw request_problem{"more than " + std::to_string(draskel_sections_limit) + " sections"};
  }
  std::vector<biquad_section> sections(count);
  for (biquad_section &section : sections) {
    for (double &b : section.b) {
      b = reader.number("a coefficient");
    }
    if (width == 5) {
      section.a[0] = 1.0;
      section.a[1] = reader.number("a coefficient");
      section.a[2] = reader.number("a coefficient");
      continue;
    }
    const double a0 = reader.number("a coefficient");
    // Must come before the divisions below, which would otherwise yield infinities or NaN.
    if (a0 == 0.0) {
      throw request_problem{"a section's a0 is 0"};
    }
    section.a[0] = 1.0;
    section.a[1] = reader.number("a coefficient") / a0;
    section.a[2] = reader.number("a coefficient") / a0;
    // The b values come before a0 in the message, so they can be scaled only now. "2 4 2 2 1 0.5"
    // becomes b = {1, 2, 1} and a = {1, 0.5, 0.25}, with the leading 1 that design_cascade_filter
    // expects.
    for (double &b : section.b) {
      b /= a0;
    }
  }
  return design_cascade_filter(sections);
}

// Runs one message: designs and publishes, or reports the problem with the
// accepted form; nothing unwinds into the host.
template <typename Read> void run(t_draskel *x, const std::string &form, Read read) {
  try {
    // The whole design is finished before draskel_publish is called, so a request refused while
    // reading leaves the registered dictionary and the outlets untouched.
    const designed_filter filter = read();
    draskel_publish(x, filter);
  } catch (const request_problem &problem) {
    // The problem text can quote a word the user typed, so it is passed as an argument and never
    // as the format string, where a percent sign would be interpreted.
    object_error(x, "%s; the form is: %s", problem.text.c_str(), form.c_str());
  } catch (const std::bad_alloc &) {
    object_error(x, "out of memory for the design; the previous one stays");
  }
}

} // namespace

void draskel_butterworth(t_draskel *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  run(x,
      "butterworth RESPONSE ORDER EDGE [EDGE2] (" + std::string(response_words) + "; ORDER 1.." +
          std::to_string(iir_order_limit) + "; edges in (0, 1) of half the sample rate)",
      [&] { return read_iir(iir_family::butterworth, argc, argv); });
}

void draskel_chebyshev1(t_draskel *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  run(x, "chebyshev1 RESPONSE ORDER RIPPLE_DB EDGE [EDGE2] (RIPPLE_DB above 0)",
      [&] { return read_iir(iir_family::chebyshev1, argc, argv); });
}

void draskel_chebyshev2(t_draskel *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  run(x, "chebyshev2 RESPONSE ORDER ATTENUATION_DB EDGE [EDGE2] (ATTENUATION_DB above 0)",
      [&] { return read_iir(iir_family::chebyshev2, argc, argv); });
}

void draskel_fir(t_draskel *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  run(x,
      "fir RESPONSE TAPS WINDOW [BETA] EDGE [EDGE2] (TAPS 1.." +
          std::to_string(draskel_fir_taps_limit) +
          "; WINDOW rectangular, bartlett, hann, hamming, blackman, or kaiser BETA)",
      [&] { return read_fir(argc, argv); });
}

// Shares read_cascade with draskel_sos; the width of 5 means that a0 is absent and taken as 1.
void draskel_sections(t_draskel *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  run(x, "sections b0 b1 b2 a1 a2 [b0 b1 b2 a1 a2 ...]",
      [&] { return read_cascade(5, argc, argv); });
}

void draskel_sos(t_draskel *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  run(x, "sos b0 b1 b2 a0 a1 a2 [b0 b1 b2 a0 a1 a2 ...]",
      [&] { return read_cascade(6, argc, argv); });
}
