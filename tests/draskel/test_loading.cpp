// ext_main of the draskel module under allocation failure: with the k-th
// operator new failing (k = 1, 2, ... until the load runs through), the
// module either registers a class whose boxes design filters, or registers
// none and says so; never a half-made class, never a crash. A module loads
// once a process, so each load runs in a child process of its own.
#include "../api/failing_new.h"

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

enum child_result { loaded_whole = 0, refused_cleanly = 1, broken = 2 };

int console_lines = 0;
int dictionary_sends = 0;

void count_console(void *, ovro_object *, const char *) { ++console_lines; }

void count_sends(void *, ovro_outlet *, ovro_symbol *selector, int64_t, const ovro_atom *) {
  if (selector == gensym("dictionary")) {
    ++dictionary_sends;
  }
}

// A class that is there must be whole: a box of it designs a filter.
bool class_works() {
  void *box = ovro_box_new(gensym("draskel"), 0, nullptr);
  if (box == nullptr) {
    return false;
  }
  ovro_atom atoms[3];
  atom_setsym(&atoms[0], gensym("lowpass"));
  atom_setlong(&atoms[1], 2);
  atom_setfloat(&atoms[2], 0.25);
  const bool sent = ovro_send(box, gensym("butterworth"), 3, atoms) == OVRO_ERR_NONE;
  object_free(box);
  return sent && dictionary_sends == 1;
}

int load_with_failure(int64_t k) {
  ovro_console_set_handler(&count_console, nullptr);
  ovro_set_send_observer(&count_sends, nullptr);
  char error[256] = {0};
  failing_new::fail_allocation(k);
  const int64_t loaded = ovro_module_load(DRASKEL_MODULE_PATH, error, sizeof error);
  const bool failed = failing_new::refused();
  failing_new::fail_allocation(0);
  ovro_class *c = ovro_class_find(common_symbols_gettable()->s_box, gensym("draskel"));
  if (!failed) {
    return loaded == OVRO_ERR_NONE && c != nullptr && class_works() ? loaded_whole : broken;
  }
  if (c != nullptr) {
    return class_works() ? refused_cleanly : broken;
  }
  // No class: the load failed, or ext_main said why it registered none.
  if (loaded != OVRO_ERR_NONE || console_lines > 0) {
    return refused_cleanly;
  }
  std::fprintf(stderr, "allocation %lld failed: no class and nothing said\n",
               static_cast<long long>(k));
  return broken;
}

TEST(DraskelLoading, AFailedSetUpRegistersNoClassAndSaysSo) {
  if (!failing_new::allocations_can_fail()) {
    GTEST_SKIP() << "operator new is not this program's own here";
  }
  for (int64_t k = 1;; ++k) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      _exit(load_with_failure(k));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "allocation " << k << " crashed the load";
    ASSERT_NE(WEXITSTATUS(status), broken) << "allocation " << k;
    if (WEXITSTATUS(status) == loaded_whole) {
      EXPECT_GT(k, 1) << "the load made no allocation that could fail";
      break;
    }
    ASSERT_LT(k, 100000) << "the load never ran through";
  }
}

} // namespace
