// Test fixture that drives the built sorvane module exactly as the host does:
// the module file is loaded through OvroAPI (which calls its ext_main), boxes
// are created by class name, messages go through the host's dispatch, and
// every list the box sends is recorded in arrival order, connected or not.
#pragma once

#include "module_box_test.h"

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct SentList {
  int64_t outlet;
  std::string selector;
  std::vector<double> values;
};

class SorvaneBox : public ModuleBoxTest<SorvaneBox> {
protected:
  static void SetUpTestSuite() { load_module(SORVANE_MODULE_PATH); }

  // A box created with the given box arguments (words as the host parses them).
  void *make_box(const std::vector<ovro_atom> &args = {}) { return make_box_of("sorvane", args); }

  static int64_t send_list(void *box, const std::vector<double> &values) {
    std::vector<ovro_atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      atom_setfloat(&atoms[i], values[i]);
    }
    return send(box, "list", atoms);
  }

  static ovro_atom long_atom(int64_t value) {
    ovro_atom a;
    atom_setlong(&a, value);
    return a;
  }
  static ovro_atom float_atom(double value) {
    ovro_atom a;
    atom_setfloat(&a, value);
    return a;
  }
  static ovro_atom sym_atom(const char *text) {
    ovro_atom a;
    atom_setsym(&a, gensym(text));
    return a;
  }

  // The outlets of a box in the order of the lists received.
  std::vector<int64_t> outlet_order() const {
    std::vector<int64_t> order;
    for (const SentList &s : sent) {
      order.push_back(s.outlet);
    }
    return order;
  }

  // The last list received from the outlet; fails the test if there is none.
  const std::vector<double> &last_from(int64_t outlet) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->outlet == outlet) {
        return it->values;
      }
    }
    ADD_FAILURE() << "nothing sent on outlet " << outlet;
    static const std::vector<double> none;
    return none;
  }

  std::vector<SentList> sent;

private:
  friend class ModuleBoxTest<SorvaneBox>;

  void record(int64_t outlet, const char *selector, int64_t argc, const ovro_atom *argv) {
    SentList s{outlet, selector, {}};
    for (int64_t i = 0; i < argc; ++i) {
      s.values.push_back(atom_getfloat(&argv[i]));
    }
    sent.push_back(std::move(s));
  }
};
