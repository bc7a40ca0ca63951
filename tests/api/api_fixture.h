// Shared by the tests of the OvroAPI stand-in: a tiny box class ("apiprobe")
// with a method of every type code and one attribute of each type, and a
// fixture that captures the console, owns the boxes it makes and checks that
// the host allocator ends where it started.
#pragma once

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct probe {
  ovro_object header;
  int32_t count;     // attribute "count" ("long")
  double gain;       // attribute "gain" ("float64")
  ovro_symbol *mode; // attribute "mode" ("symbol")
  ovro_outlet *first_made;
  ovro_outlet *second_made;
};

// What the probe's methods saw, most recent call last.
struct probe_call {
  std::string method;
  std::string selector;
  std::vector<ovro_atom> atoms;
};

std::vector<probe_call> &probe_calls();
int64_t &probe_frees();

// The probe class, created and registered in the box namespace on first use.
ovro_class *probe_class();

inline ovro_atom long_atom(int64_t value) {
  ovro_atom a;
  atom_setlong(&a, value);
  return a;
}
inline ovro_atom float_atom(double value) {
  ovro_atom a;
  atom_setfloat(&a, value);
  return a;
}
inline ovro_atom sym_atom(const char *text) {
  ovro_atom a;
  atom_setsym(&a, gensym(text));
  return a;
}

class ApiTest : public ::testing::Test {
protected:
  void SetUp() override {
    probe_class();
    probe_calls().clear();
    ovro_console_set_handler(&ApiTest::on_console, this);
    blocks_before = ovro_sysmem_live_blocks();
    bytes_before = ovro_sysmem_live_bytes();
  }

  void TearDown() override {
    for (void *box : boxes) {
      object_free(box);
    }
    boxes.clear();
    ovro_sysmem_fail_request(0);
    ovro_console_set_handler(nullptr, nullptr);
    EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before) << "blocks leaked";
    EXPECT_EQ(ovro_sysmem_live_bytes(), bytes_before) << "bytes leaked";
  }

  probe *make_probe(const std::vector<ovro_atom> &args = {}) {
    void *box = ovro_box_new(gensym("apiprobe"), static_cast<int64_t>(args.size()), args.data());
    if (box != nullptr) {
      boxes.push_back(box);
    }
    return static_cast<probe *>(box);
  }

  void delete_probe(void *box) {
    std::erase(boxes, box);
    object_free(box);
  }

  static int64_t send(void *box, const char *selector, const std::vector<ovro_atom> &args = {}) {
    return ovro_send(box, gensym(selector), static_cast<int64_t>(args.size()), args.data());
  }

  std::vector<void *> boxes;
  std::vector<std::string> console;
  std::vector<ovro_object *> console_sources;
  int64_t blocks_before = 0;
  int64_t bytes_before = 0;

private:
  static void on_console(void *context, ovro_object *source, const char *text) {
    auto *self = static_cast<ApiTest *>(context);
    self->console.emplace_back(text);
    self->console_sources.push_back(source);
  }
};
