// Test fixture that drives the built sorvane module exactly as the host does:
// the module file is loaded through OvroAPI (which calls its ext_main), boxes
// are created by class name, messages go through the host's dispatch, and
// every list the box sends is recorded in arrival order, connected or not.
#pragma once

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

class SorvaneBox : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    char error[256] = {0};
    ASSERT_EQ(ovro_module_load(SORVANE_MODULE_PATH, error, sizeof error), OVRO_ERR_NONE) << error;
  }

  void SetUp() override {
    ovro_console_set_handler(&SorvaneBox::on_console, this);
    ovro_set_send_observer(&SorvaneBox::on_send, this);
    blocks_before = ovro_sysmem_live_blocks();
  }

  void TearDown() override {
    for (void *box : boxes) {
      object_free(box);
    }
    boxes.clear();
    ovro_sysmem_fail_request(0);
    ovro_set_send_observer(nullptr, nullptr);
    ovro_console_set_handler(nullptr, nullptr);
    EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before) << "blocks leaked";
  }

  // A box created with the given box arguments (words as the host parses them).
  void *make_box(const std::vector<ovro_atom> &args = {}) {
    void *box = ovro_box_new(gensym("sorvane"), static_cast<int64_t>(args.size()), args.data());
    if (box != nullptr) {
      boxes.push_back(box);
    }
    return box;
  }

  // Deletes a box made by make_box before the test ends.
  void delete_box(void *box) {
    std::erase(boxes, box);
    object_free(box);
  }

  static int64_t send(void *box, const char *selector, const std::vector<ovro_atom> &args = {}) {
    return ovro_send(box, gensym(selector), static_cast<int64_t>(args.size()), args.data());
  }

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

  std::vector<void *> boxes;
  std::vector<SentList> sent;
  std::vector<std::string> console;
  int64_t blocks_before = 0;

private:
  static void on_console(void *context, ovro_object *, const char *text) {
    static_cast<SorvaneBox *>(context)->console.emplace_back(text);
  }

  static void on_send(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                      const ovro_atom *argv) {
    SentList s{ovro_outlet_index(from), selector->name, {}};
    for (int64_t i = 0; i < argc; ++i) {
      s.values.push_back(atom_getfloat(&argv[i]));
    }
    static_cast<SorvaneBox *>(context)->sent.push_back(std::move(s));
  }
};
