// What every module's box fixture shares: the module file is loaded through
// OvroAPI once for the suite (which calls its ext_main), boxes are created by
// class name and freed when the test ends, every console line and every send
// is observed, and the host allocator's live blocks must come back to what
// they were. Fixture records each send in its own form (record).
#pragma once

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

template <typename Fixture> class ModuleBoxTest : public ::testing::Test {
protected:
  static void load_module(const char *path) {
    char error[256] = {0};
    ASSERT_EQ(ovro_module_load(path, error, sizeof error), OVRO_ERR_NONE) << error;
  }

  void SetUp() override {
    ovro_console_set_handler(&ModuleBoxTest::on_console, this);
    ovro_set_send_observer(&ModuleBoxTest::on_send, this);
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

  // A box of the class, with box arguments as the host parses them; freed
  // when the test ends.
  void *make_box_of(const char *class_name, const std::vector<ovro_atom> &args) {
    void *box = ovro_box_new(gensym(class_name), static_cast<int64_t>(args.size()), args.data());
    if (box != nullptr) {
      boxes.push_back(box);
    }
    return box;
  }

  // Deletes a box made by make_box_of before the test ends.
  void delete_box(void *box) {
    std::erase(boxes, box);
    object_free(box);
  }

  static int64_t send(void *box, const char *selector, const std::vector<ovro_atom> &args = {}) {
    return ovro_send(box, gensym(selector), static_cast<int64_t>(args.size()), args.data());
  }

  std::vector<void *> boxes;
  std::vector<std::string> console;
  int64_t blocks_before = 0;

private:
  static void on_console(void *context, ovro_object *, const char *text) {
    static_cast<ModuleBoxTest *>(context)->console.emplace_back(text);
  }

  static void on_send(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                      const ovro_atom *argv) {
    static_cast<Fixture *>(static_cast<ModuleBoxTest *>(context))
        ->record(ovro_outlet_index(from), selector->name, argc, argv);
  }
};
