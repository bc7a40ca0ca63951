// Helpers for the behaviour tests of the sorvane computations: boxes with a
// given point count, a view of the instance record, and comparisons of the
// lists received that treat infinities and NaN as values.
#pragma once

#include "box/sorvane.h"
#include "box_fixture.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One dictionary entry: a key with one number, or with an array of numbers.
struct DictEntry {
  std::string key;
  std::vector<double> values;
  bool array = true;
};

class ResponseBox : public SorvaneBox {
protected:
  // A box whose numpoints attribute is then set to the value (0 included,
  // which as a box argument would give the default).
  void *make_box_with_points(int64_t numpoints) {
    void *box = make_box();
    if (box != nullptr) {
      send(box, "numpoints", {long_atom(numpoints)});
    }
    return box;
  }

  static t_sorvane *record(void *box) { return static_cast<t_sorvane *>(box); }

  // Connects every outlet, so that the dictionary message runs every
  // computation.
  static void connect_all(void *box) {
    for (int64_t i = 0; i < ovro_outlet_count(box); ++i) {
      ovro_outlet_connect(ovro_outlet_get(box, i), &ResponseBox::ignore, nullptr);
    }
  }

  // Registers a "draskel" dictionary with the entries under a fresh name,
  // sends its name to the box and unregisters it again; returns the lists
  // sent, in arrival order.
  std::vector<SentList> lists_for_dictionary(void *box, const std::vector<DictEntry> &entries) {
    ovro_dictionary *d = ovro_dictionary_new();
    ovro_atom schema;
    atom_setsym(&schema, gensym("draskel"));
    ovro_dictionary_append_atom(d, gensym("schema"), &schema);
    for (const DictEntry &entry : entries) {
      std::vector<ovro_atom> atoms(entry.values.size());
      for (std::size_t i = 0; i < atoms.size(); ++i) {
        atom_setfloat(&atoms[i], entry.values[i]);
      }
      if (entry.array) {
        ovro_dictionary_append_atoms(d, gensym(entry.key.c_str()),
                                     static_cast<int64_t>(atoms.size()), atoms.data());
      } else {
        ovro_dictionary_append_atom(d, gensym(entry.key.c_str()), atoms.data());
      }
    }
    ovro_symbol *name = gensym("sorvane_response_test");
    ovro_dictionary_register(d, name);
    dictobj_release(d);
    sent.clear();
    ovro_atom name_atom;
    atom_setsym(&name_atom, name);
    send(box, "dictionary", {name_atom});
    ovro_dictionary_unregister(name);
    return sent;
  }

  // The lists that one list message to the box sends, in arrival order.
  std::vector<SentList> lists_for(void *box, const std::vector<double> &biquad) {
    sent.clear();
    send_list(box, biquad);
    return sent;
  }

private:
  static void ignore(void *, ovro_outlet *, ovro_symbol *, int64_t, const ovro_atom *) {}
};

// Values agree within tolerance; an expected infinity or NaN must be matched
// exactly in kind.
inline void expect_values_near(const std::vector<double> &actual,
                               const std::vector<double> &expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << "element " << i << ": " << actual[i];
    } else if (std::isinf(expected[i])) {
      EXPECT_EQ(actual[i], expected[i]) << "element " << i;
    } else {
      EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
  }
}

// The outlets that one complete list message sends on, in arrival order.
inline const std::vector<int64_t> six_list_order = {5, 4, 3, 2, 1, 0};
