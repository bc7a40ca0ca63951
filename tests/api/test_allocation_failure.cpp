// Allocation failure inside OvroAPI: for every operation that allocates,
// the k-th allocation of the standard library's operator new fails, for
// k = 1, 2, ... until the operation completes. Each time no exception may
// leave the operation, a failure must show in its result and leave no block
// behind (neither from operator new nor from the host allocator), and the
// operation's effect must be there exactly when it reports success.
#include "failing_new.h"

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>

namespace {

// A fresh text that no earlier attempt used, long enough that a string of
// it takes a block of its own.
std::string fresh_text(const char *what) {
  // The count runs on for the whole process, across cases and attempts. A reused text would
  // already be interned on the second attempt, so the operation would take a shorter path with
  // fewer allocations. The first call with "class" gives "class-1-beyond-any-small-string-buffer".
  static int64_t count = 0;
  return std::string(what) + "-" + std::to_string(++count) + "-beyond-any-small-string-buffer";
}

// A fresh text, interned already: symbols live for the process, so one
// interned by an operation that then fails is not a block it kept.
std::string fresh(const char *what) {
  // gensym gets its memory here because this runs in a prepare step, before failure is armed. The
  // operation under test then finds the symbol instead of creating it.
  std::string text = fresh_text(what);
  gensym(text.c_str());
  return text;
}

// The console handler needs no memory, so that it works while allocations
// fail; it keeps the latest text.
std::array<char, 1024> last_console{};

void keep_console(void *, ovro_object *, const char *text) {
  // snprintf cuts the text at 1023 characters and terminates it, so strlen on the buffer is
  // defined and the 600 characters of the long text case fit whole.
  std::snprintf(last_console.data(), last_console.size(), "%s", text);
}

// "quiet": a box class whose constructor makes one outlet and whose "take"
// method only counts, so that the allocations under test are OvroAPI's own.
int64_t takes = 0;
// Made once by make_quiet_class and then shared by every attempt; quiet_new allocates its boxes
// from it, so it must be set before the first quiet_box.
ovro_class *quiet_class = nullptr;

// Makes a box in two allocating steps and undoes the first when the second fails, so that the
// caller gets either a box with its one outlet or null.
void *quiet_new(ovro_symbol *, int64_t, ovro_atom *) {
  auto *x = static_cast<ovro_object *>(object_alloc(quiet_class));
  // A box without its outlet must not survive: freeing it here is what lets the ovro_box_new case
  // find the block counts unchanged when it is the outlet that got no memory.
  if (x != nullptr && outlet_new(x, nullptr) == nullptr) {
    object_free(x);
    return nullptr;
  }
  return x;
}

void quiet_take(void *, ovro_symbol *, int64_t, ovro_atom *) { ++takes; }

int64_t deliveries = 0;
void count_delivery(void *, ovro_outlet *, ovro_symbol *, int64_t, const ovro_atom *) {
  ++deliveries;
}

// The cast drops the function's signature, so the compiler cannot check that the type codes passed
// beside the method match its parameters. Whoever adds a method must keep the two in step.
template <typename F> ovro_method method(F f) { return reinterpret_cast<ovro_method>(f); }

// Makes and registers the class on the first call and does nothing on later ones, since SetUp runs
// again for each case. It must run while allocations succeed: none of the results here are
// checked.
void make_quiet_class() {
  if (quiet_class == nullptr) {
    // The 64 bytes past the header are room for attribute storage; the "warm" attribute that SetUp
    // adds lies at their start, at offset sizeof(ovro_object).
    quiet_class = class_new("quiet", method(quiet_new), nullptr, sizeof(ovro_object) + 64, nullptr,
                            OVRO_T_ATOMS, OVRO_T_NOTHING);
    class_addmethod(quiet_class, method(quiet_take), "take", OVRO_T_ATOMS, OVRO_T_NOTHING);
    class_register(common_symbols_gettable()->s_box, quiet_class);
  }
}

// For prepare steps, where allocations are granted; the result is passed on unchecked. The caller
// owns the box, and the cases free it in verify, after the block counts have been compared.
void *quiet_box() { return ovro_box_new(gensym("quiet"), 0, nullptr); }

// One atom each of the long, float and symbol kinds, in a fixed array so that building them takes
// no block. gensym("x") takes none either once SetUp has called this function, so it may be used
// inside act.
std::array<ovro_atom, 3> three_atoms() {
  std::array<ovro_atom, 3> atoms{};
  atom_setlong(&atoms[0], 1);
  atom_setfloat(&atoms[1], 0.5);
  atom_setsym(&atoms[2], gensym("x"));
  return atoms;
}

// One attempt: act runs with allocations failing and tells whether the
// operation succeeded; verify runs afterwards with that answer.
struct Attempt {
  // Runs armed, so whatever it allocates itself is counted and refused like the operation's own
  // memory. Texts and results are therefore set up in prepare and reached through captured
  // pointers. It returns the operation's own answer, without any expectation.
  std::function<bool()> act;
  // Runs with allocations granted again and for both answers. It checks the effect, or its
  // absence, and frees what prepare made. What act produced reaches it through a shared_ptr
  // captured by both functions, which also keeps them copyable, as std::function requires.
  std::function<void(bool)> verify;
};

// One operation of the sweep. prepare is called once for each k, so no attempt sees what a failed
// one before it left in its objects.
struct AllocationCase {
  const char *name;
  // Sets up a fresh attempt; runs while allocations succeed.
  std::function<Attempt()> prepare;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const AllocationCase &c, std::ostream *out) { *out << c.name; }

// Does the first-use work of the library before each case. Without that, a table made inside a
// failing operation and rightly kept would be counted as a block left behind.
class AllocationFailure : public ::testing::TestWithParam<AllocationCase> {
protected:
  // Every table and class that OvroAPI makes on first use, and keeps, is
  // made before the sweep.
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown still runs. Without this
    // check the first attempt would refuse nothing and the case would fail for allocating nothing.
    if (!failing_new::allocations_can_fail()) {
      GTEST_SKIP() << "operator new is not this program's own here";
    }
    make_quiet_class();
    ovro_console_set_handler(&keep_console, nullptr);
    // Goes once through making, filling, registering and releasing a dictionary. Registering adds
    // a reference, as the ovro_dictionary_register case checks, so both the unregistering and the
    // release are needed to let this one go.
    ovro_dictionary *d = ovro_dictionary_new();
    ovro_atom a;
    atom_setlong(&a, 1);
    ovro_dictionary_append_atoms(d, gensym("warm"), 1, &a);
    ovro_dictionary_register(d, gensym("warm"));
    ovro_dictionary_unregister(gensym("warm"));
    dictobj_release(d);
    class_addattr(quiet_class, attr_offset_new("warm", common_symbols_gettable()->s_long, 0,
                                               nullptr, nullptr, sizeof(ovro_object)));
    object_free(quiet_box());
    // The load is meant to fail: running the loader once is enough here, and neither its result
    // nor its message is looked at.
    std::array<char, 8> error{};
    ovro_module_load("/nonexistent/module", error.data(), error.size());
    sysmem_freeptr(sysmem_newptr(1));
    // Called for its side effect, the interning of "x", so that later calls inside act find the
    // symbol.
    three_atoms();
  }
  void TearDown() override { ovro_console_set_handler(nullptr, nullptr); }
};

// Raises k until an attempt runs through with nothing refused. For an operation with two
// allocations, k = 1 refuses the first, k = 2 the second, and k = 3 refuses none, which ends the
// sweep. An operation may also succeed although an allocation was refused; verify then expects the
// full effect and the sweep goes on.
TEST_P(AllocationFailure, IsReportedByTheResultAndLeavesNothing) {
  const AllocationCase &c = GetParam();
  // Bounds the sweep, so that an operation that allocates without end, or retries after each
  // refusal, ends in a failure rather than a hang.
  constexpr int64_t most_allocations = 1000;
  for (int64_t k = 1; k <= most_allocations; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    // Must come before the counts are taken: the blocks of the attempt itself, its box, class or
    // captured strings, then belong to the starting level.
    Attempt attempt = c.prepare();
    const int64_t blocks_before = failing_new::live_blocks();
    const int64_t host_blocks_before = ovro_sysmem_live_blocks();
    bool succeeded = false;
    // Armed last, directly before the operation, so that neither the trace text nor the
    // preparation uses up the countdown.
    failing_new::fail_allocation(k);
    try {
      succeeded = attempt.act();
    } catch (...) {
      // Failure is turned off before FAIL, because building the message allocates. FAIL then
      // returns from the test, so this attempt is not verified and no larger k is tried.
      failing_new::fail_allocation(0);
      FAIL() << "an exception left the operation";
    }
    // Must be read before the next line, since fail_allocation also clears this flag.
    const bool refused = failing_new::refused();
    // Needed even when nothing was refused: a countdown that has not run out would otherwise hit
    // an allocation in verify or in GoogleTest.
    failing_new::fail_allocation(0);
    // Only a failure must return to the starting level. A success may keep blocks, such as a new
    // symbol or a registered class.
    if (!succeeded) {
      // Equality works both ways: a failed operation may neither keep a block nor free one that
      // belonged to the attempt before it began.
      EXPECT_EQ(failing_new::live_blocks(), blocks_before) << "a failed operation kept blocks";
      EXPECT_EQ(ovro_sysmem_live_blocks(), host_blocks_before)
          << "a failed operation kept host blocks";
    }
    // Comes after the counts, because verify frees the attempt's objects and would push the live
    // blocks below the starting level.
    attempt.verify(succeeded);
    // Nothing refused means that k is larger than the number of allocations the operation made, so
    // this was an undisturbed run and has to succeed.
    if (!refused) {
      EXPECT_TRUE(succeeded) << "the operation failed with every allocation granted";
      // At k = 1 the very first allocation is refused, so an attempt that ends here with k = 1
      // made none at all.
      EXPECT_GT(k, 1) << "the operation allocates nothing, so this case tests nothing";
      return;
    }
  }
  FAIL() << "the operation did not complete within " << most_allocations << " allocations";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AllocationFailure,
    ::testing::Values(
        AllocationCase{"gensym",
                       [] {
                         // Uses fresh_text, not fresh: interning is the operation under test. With
                         // a text already interned, gensym would allocate nothing and the sweep
                         // would stop at k = 1.
                         auto text = std::make_shared<std::string>(fresh_text("symbol"));
                         return Attempt{[text] { return gensym(text->c_str()) != nullptr; },
                                        [text](bool ok) {
                                          // Nothing is looked up after a failure, because a second
                                          // gensym, now with memory, would simply create the
                                          // symbol.
                                          if (ok) {
                                            EXPECT_EQ(gensym(text->c_str())->name, *text);
                                          }
                                        }};
                       }},
        AllocationCase{"class_new",
                       [] {
                         // The name is interned beforehand, so a symbol that outlives a failed
                         // class_new is not counted against it.
                         auto name = std::make_shared<std::string>(fresh("class"));
                         auto made = std::make_shared<ovro_class *>(nullptr);
                         return Attempt{[name, made] {
                                          *made = class_new(name->c_str(), nullptr, nullptr,
                                                            sizeof(ovro_object), nullptr,
                                                            OVRO_T_NOTHING);
                                          return *made != nullptr;
                                        },
                                        [name, made](bool ok) {
                                          // A class that was made is left in place; the block
                                          // counts are compared only after a failure, so it does
                                          // not disturb them.
                                          if (ok) {
                                            EXPECT_EQ(ovro_class_name(*made), *name);
                                          }
                                        }};
                       }},
        AllocationCase{"class_addmethod",
                       [] {
                         // The class is made in prepare, so only the memory that adding the method
                         // takes is refused.
                         ovro_class *c = class_new(fresh("class").c_str(), nullptr, nullptr,
                                                   sizeof(ovro_object), nullptr, OVRO_T_NOTHING);
                         auto name = std::make_shared<std::string>(fresh("method"));
                         return Attempt{[c, name] {
                                          return class_addmethod(c, method(quiet_take),
                                                                 name->c_str(), OVRO_T_ATOMS,
                                                                 OVRO_T_NOTHING) == OVRO_ERR_NONE;
                                        },
                                        [c, name](bool ok) {
                                          // Asks the class itself, so an error result together
                                          // with a method that was added after all would be
                                          // caught, and so would the reverse.
                                          EXPECT_EQ(ovro_class_has_method(c, name->c_str()),
                                                    ok ? 1 : 0);
                                        }};
                       }},
        AllocationCase{"class_register",
                       [] {
                         // The temporary name is gone after this statement, while verify still
                         // reads ovro_class_name(c), so the class must not depend on this pointer
                         // staying valid.
                         ovro_class *c = class_new(fresh("class").c_str(), nullptr, nullptr,
                                                   sizeof(ovro_object), nullptr, OVRO_T_NOTHING);
                         // A namespace of its own for each attempt, so that no earlier
                         // registration has been made in it.
                         ovro_symbol *space = gensym(fresh("namespace").c_str());
                         return Attempt{
                             [c, space] { return class_register(space, c) == OVRO_ERR_NONE; },
                             [c, space](bool ok) {
                               // The lookup must give this very class after success and null after
                               // failure; a class that can be found although class_register
                               // reported an error fails here.
                               EXPECT_EQ(ovro_class_find(space, gensym(ovro_class_name(c))),
                                         ok ? c : nullptr);
                             }};
                       }},
        AllocationCase{"attr_offset_new",
                       [] {
                         auto name = std::make_shared<std::string>(fresh("attribute"));
                         // The attribute is not added to a class, so verify has no effect to look
                         // up; the returned pointer and the block counts carry this case.
                         return Attempt{[name] {
                                          return attr_offset_new(name->c_str(),
                                                                 common_symbols_gettable()->s_long,
                                                                 0, nullptr, nullptr,
                                                                 sizeof(ovro_object)) != nullptr;
                                        },
                                        [](bool) {}};
                       }},
        AllocationCase{
            "class_addattr",
            [] {
              // The 8 extra bytes hold the attribute's value, which begins right after the header.
              ovro_class *c = class_new(fresh("class").c_str(), nullptr, nullptr,
                                        sizeof(ovro_object) + 8, nullptr, OVRO_T_NOTHING);
              auto name = std::make_shared<std::string>(fresh("attribute"));
              // Made before the counts are taken, so its blocks are in the starting level. A
              // class_addattr that fails must therefore leave the attribute alive: freeing it
              // would lower the count and break the equality.
              ovro_object *a = attr_offset_new(name->c_str(), common_symbols_gettable()->s_long, 0,
                                               nullptr, nullptr, sizeof(ovro_object));
              return Attempt{[c, a] { return class_addattr(c, a) == OVRO_ERR_NONE; },
                             [c, name](bool ok) {
                               // Finds out whether the class has the attribute by setting a
                               // property on it: the call succeeds if the attribute is there and
                               // reports OVRO_ERR_ABSENT if it is not.
                               EXPECT_EQ(class_attr_addattr_parse(c, name->c_str(), "label",
                                                                  nullptr, 0, "a label"),
                                         ok ? OVRO_ERR_NONE : OVRO_ERR_ABSENT);
                             }};
            }},
        AllocationCase{
            "class_attr_addattr_parse",
            [] {
              ovro_class *c = class_new(fresh("class").c_str(), nullptr, nullptr,
                                        sizeof(ovro_object) + 8, nullptr, OVRO_T_NOTHING);
              // The attribute is in place beforehand and only the property is new, so a refusal
              // hits the storing of the property and its text.
              class_addattr(c, attr_offset_new("level", common_symbols_gettable()->s_long, 0,
                                               nullptr, nullptr, sizeof(ovro_object)));
              auto property = std::make_shared<std::string>(fresh("property"));
              return Attempt{
                  [c, property] {
                    return class_attr_addattr_parse(c, "level", property->c_str(), nullptr, 0,
                                                    "a text long enough to need a "
                                                    "block") == OVRO_ERR_NONE;
                  },
                  [c, property](bool ok) {
                    // A property that was only partly stored must not be found: the lookup has to
                    // give null whenever the call reported an error.
                    EXPECT_EQ(ovro_attr_property(c, "level", property->c_str()) != nullptr, ok);
                  }};
            }},
        AllocationCase{"object_addattr_parse",
                       [] {
                         void *box = quiet_box();
                         auto property = std::make_shared<std::string>(fresh("property"));
                         return Attempt{[box, property] {
                                          return object_addattr_parse(
                                                     static_cast<ovro_object *>(box),
                                                     property->c_str(), nullptr, 0,
                                                     "a text long enough to need a block") ==
                                                 OVRO_ERR_NONE;
                                        },
                                        [box](bool) { object_free(box); }};
                       }},
        AllocationCase{"ovro_box_new",
                       [] {
                         // The box made by act travels to verify in this shared pointer. The atoms
                         // and both symbols that act uses need no memory by then, so the refusals
                         // fall on the making of the box, quiet_new included.
                         auto box = std::make_shared<void *>(nullptr);
                         return Attempt{[box] {
                                          const std::array<ovro_atom, 3> atoms = three_atoms();
                                          *box = ovro_box_new(gensym("quiet"), 3, atoms.data());
                                          return *box != nullptr;
                                        },
                                        [box](bool ok) {
                                          // After a failure there is nothing to free here, since
                                          // *box is null and quiet_new has already released a box
                                          // that got no outlet.
                                          if (ok) {
                                            EXPECT_EQ(ovro_outlet_count(*box), 1);
                                            object_free(*box);
                                          }
                                        }};
                       }},
        AllocationCase{"outlet_new",
                       [] {
                         void *box = quiet_box();
                         return Attempt{[box] { return outlet_new(box, nullptr) != nullptr; },
                                        [box](bool ok) {
                                          // The box starts with the outlet from quiet_new, so a
                                          // second one makes 2, and a failed call must leave the 1
                                          // in place.
                                          EXPECT_EQ(ovro_outlet_count(box), ok ? 2 : 1);
                                          object_free(box);
                                        }};
                       }},
        AllocationCase{"outlet_list",
                       [] {
                         void *box = quiet_box();
                         ovro_outlet *o = ovro_outlet_get(box, 0);
                         ovro_outlet_connect(o, &count_delivery, nullptr);
                         // An earlier list of one atom, which a lost record must not pass for the
                         // new one.
                         ovro_atom one;
                         atom_setlong(&one, 7);
                         outlet_list(o, nullptr, 1, &one);
                         // The list of one atom above was sent through the connected outlet and
                         // may have counted as a delivery, so the counter is cleared after it, not
                         // before.
                         deliveries = 0;
                         return Attempt{
                             [o] {
                               std::array<ovro_atom, 3> atoms = three_atoms();
                               // Null is the success value of outlet_list, unlike the calls that
                               // return what they made.
                               return outlet_list(o, nullptr, 3, atoms.data()) == nullptr;
                             },
                             [box, o](bool ok) {
                               // A call that reports failure must not have reached the receiver,
                               // and one that reports success must have reached it exactly once.
                               EXPECT_EQ(deliveries, ok ? 1 : 0);
                               int64_t argc = 0;
                               const ovro_atom *argv = nullptr;
                               // Checked for both answers, as even a successful call may have lost
                               // its record for want of memory. Allowed are no record at all or
                               // one of 3 atoms; argc = 1 would mean that the earlier list is
                               // passed off as the latest.
                               const int64_t recorded = ovro_outlet_last_list(o, &argc, &argv);
                               EXPECT_TRUE(recorded == OVRO_ERR_GENERIC ||
                                           (recorded == OVRO_ERR_NONE && argc == 3))
                                   << "the record holds another list than the last";
                               object_free(box);
                             }};
                       }},
        AllocationCase{"ovro_outlet_connect",
                       [] {
                         void *box = quiet_box();
                         ovro_outlet *o = ovro_outlet_get(box, 0);
                         return Attempt{[o] {
                                          return ovro_outlet_connect(o, &count_delivery, nullptr) ==
                                                 OVRO_ERR_NONE;
                                        },
                                        [box, o](bool ok) {
                                          // After a refused connect the outlet must still count as
                                          // unconnected, not as holding a half-made connection.
                                          EXPECT_EQ(outlet_isconnected(o), ok ? 1 : 0);
                                          object_free(box);
                                        }};
                       }},
        AllocationCase{"ovro_send",
                       [] {
                         void *box = quiet_box();
                         // The counter is shared by all quiet boxes, so each attempt starts it
                         // from zero.
                         takes = 0;
                         return Attempt{[box] {
                                          const std::array<ovro_atom, 3> atoms = three_atoms();
                                          return ovro_send(box, gensym("take"), 3, atoms.data()) ==
                                                 OVRO_ERR_NONE;
                                        },
                                        [box](bool ok) {
                                          // The method must have run once if the send succeeded
                                          // and not at all if it reported an error; a send that
                                          // ran it and then failed would show here.
                                          EXPECT_EQ(takes, ok ? 1 : 0);
                                          object_free(box);
                                        }};
                       }},
        AllocationCase{"object_error of a long text",
                       [] {
                         auto text = std::make_shared<std::string>(600, 'e');
                         // Cleared for each attempt, so that a call that posts nothing reads as
                         // length 0 and not as the text of the attempt before.
                         last_console.fill('\0');
                         return Attempt{[text] {
                                          object_error(nullptr, "%s", text->c_str());
                                          // The answer is read from the console and not from the
                                          // call: success means that all 600 characters arrived.
                                          return std::strlen(last_console.data()) == text->size();
                                        },
                                        [text](bool ok) {
                                          // Without memory the text is posted cut short.
                                          const size_t posted = std::strlen(last_console.data());
                                          // With a refusal, the first 511 of the 600 characters
                                          // must still arrive. The next check compares the posted
                                          // part with the start of the text, so a cut text may not
                                          // be garbled either.
                                          EXPECT_EQ(posted, ok ? text->size() : 511u);
                                          EXPECT_EQ(std::string(last_console.data()),
                                                    text->substr(0, posted));
                                        }};
                       }},
        AllocationCase{"ovro_dictionary_new",
                       [] {
                         auto d = std::make_shared<ovro_dictionary *>(nullptr);
                         return Attempt{[d] {
                                          *d = ovro_dictionary_new();
                                          return *d != nullptr;
                                        },
                                        [d](bool ok) {
                                          if (ok) {
                                            // The release is part of the check: a dictionary
                                            // reported as made must also be complete enough to be
                                            // released without an error.
                                            EXPECT_EQ(dictobj_release(*d), OVRO_ERR_NONE);
                                          }
                                        }};
                       }},
        AllocationCase{"ovro_dictionary_append_atom",
                       [] {
                         ovro_dictionary *d = ovro_dictionary_new();
                         // The key is interned in prepare, so that the refusals fall on the entry
                         // and not on its symbol.
                         ovro_symbol *key = gensym(fresh("key").c_str());
                         return Attempt{[d, key] {
                                          ovro_atom a;
                                          atom_setfloat(&a, 0.5);
                                          return ovro_dictionary_append_atom(d, key, &a) ==
                                                 OVRO_ERR_NONE;
                                        },
                                        [d, key](bool ok) {
                                          double value = 0.0;
                                          // After a failure the key must be absent, not present
                                          // with some default value.
                                          EXPECT_EQ(dictionary_getfloat(d, key, &value),
                                                    ok ? OVRO_ERR_NONE : OVRO_ERR_ABSENT);
                                          dictobj_release(d);
                                        }};
                       }},
        AllocationCase{"ovro_dictionary_append_atoms",
                       [] {
                         ovro_dictionary *d = ovro_dictionary_new();
                         ovro_symbol *key = gensym(fresh("key").c_str());
                         return Attempt{[d, key] {
                                          const std::array<ovro_atom, 3> atoms = three_atoms();
                                          return ovro_dictionary_append_atoms(
                                                     d, key, 3, atoms.data()) == OVRO_ERR_NONE;
                                        },
                                        [d, key](bool ok) {
                                          int32_t argc = 0;
                                          ovro_atom *argv = nullptr;
                                          EXPECT_EQ(dictionary_getatoms(d, key, &argc, &argv),
                                                    ok ? OVRO_ERR_NONE : OVRO_ERR_ABSENT);
                                          // argc starts at 0, so this also demands that a lookup
                                          // of an absent key leaves no other count behind.
                                          EXPECT_EQ(argc, ok ? 3 : 0);
                                          // Released only after the last use of argv, which is not
                                          // freed separately.
                                          dictobj_release(d);
                                        }};
                       }},
        AllocationCase{"ovro_dictionary_register",
                       [] {
                         ovro_dictionary *d = ovro_dictionary_new();
                         ovro_symbol *name = gensym(fresh("dictionary").c_str());
                         return Attempt{[d, name] {
                                          return ovro_dictionary_register(d, name) == OVRO_ERR_NONE;
                                        },
                                        [d, name](bool ok) {
                                          // The dictionary starts with the one reference of its
                                          // maker and registering adds a second. A failed call
                                          // that kept its reference would show 2 here.
                                          EXPECT_EQ(ovro_object_retain_count(d), ok ? 2 : 1);
                                          ovro_dictionary *found =
                                              dictobj_findregistered_retain(name);
                                          EXPECT_EQ(found, ok ? d : nullptr);
                                          if (found != nullptr) {
                                            // The lookup hands out a reference of its own, which
                                            // is given back first. Unregistering then drops the
                                            // registry's reference, and the last release below
                                            // drops the maker's.
                                            dictobj_release(found);
                                            ovro_dictionary_unregister(name);
                                          }
                                          dictobj_release(d);
                                        }};
                       }},
        AllocationCase{"ovro_object_set_name",
                       [] {
                         void *box = quiet_box();
                         auto name = std::make_shared<std::string>(fresh("name"));
                         return Attempt{[box, name] {
                                          return ovro_object_set_name(box, name->c_str()) ==
                                                 OVRO_ERR_NONE;
                                        },
                                        [box, name](bool ok) {
                                          // Without a name of its own the box answers with the
                                          // name of its class, so a failed call must leave "quiet"
                                          // and not an empty or partial name.
                                          EXPECT_EQ(std::string(ovro_object_name(box)),
                                                    ok ? *name : std::string("quiet"));
                                          object_free(box);
                                        }};
                       }},
        AllocationCase{"ovro_module_load",
                       [] {
                         // make_shared fills the buffer with zeros, so a failed load that writes
                         // no message is caught by the check in verify.
                         auto error = std::make_shared<std::array<char, 256>>();
                         return Attempt{[error] {
                                          return ovro_module_load(API_MODULE_WITH_ENTRY,
                                                                  error->data(),
                                                                  error->size()) == OVRO_ERR_NONE;
                                        },
                                        [error](bool ok) {
                                          if (!ok) {
                                            EXPECT_NE(std::string(error->data()), "");
                                          }
                                        }};
                       }},
        AllocationCase{"sysmem_newptr",
                       [] {
                         // This case can pass only if sysmem_newptr takes memory from operator
                         // new; otherwise k = 1 would refuse nothing and the sweep would report
                         // that it tests nothing.
                         auto block = std::make_shared<void *>(nullptr);
                         return Attempt{[block] {
                                          *block = sysmem_newptr(64);
                                          return *block != nullptr;
                                        },
                                        [block](bool) { sysmem_freeptr(*block); }};
                       }}),
    [](const ::testing::TestParamInfo<AllocationCase> &info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "object_error of
      // a long text" becomes "object_error_of_a_long_text". Two cases must not become equal this
      // way, since the names have to be unique.
      std::string name = info.param.name;
      for (char &c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

// Finding a symbol that exists, or a common one, takes no memory: with
// every allocation failing it still gives the one symbol of the text.
TEST(SymbolsWithoutMemory, ExistingAndCommonSymbolsAreFoundWithoutAllocating) {
  const std::string text = fresh_text("existing");
  ovro_symbol *made = gensym(text.c_str());
  ASSERT_NE(made, nullptr);
  // Arming with 1 refuses only the first allocation, but the flag stays set until the next
  // fail_allocation, so a single allocation anywhere in the lookups below is enough to show.
  failing_new::fail_allocation(1);
  ovro_symbol *found = gensym(text.c_str());
  const ovro_common_symbols *common = common_symbols_gettable();
  // An array and not a vector, whose own block would be the one refused.
  const std::array<ovro_symbol *, 6> named{gensym("box"),    gensym("list"),    gensym("long"),
                                           gensym("symbol"), gensym("float64"), gensym("")};
  // Read before failure is turned off, which clears the flag, and before the expectations, which
  // may allocate.
  const bool refused = failing_new::refused();
  failing_new::fail_allocation(0);
  EXPECT_FALSE(refused) << "a lookup of existing symbols allocated";
  EXPECT_EQ(found, made);
  // In the same order as the array above, so that comparing the two compares symbol by symbol. The
  // comparison is of pointers: equal text in two separate symbols would not pass.
  const std::array<ovro_symbol *, 6> table{common->s_box,    common->s_list,    common->s_long,
                                           common->s_symbol, common->s_float64, common->s_nothing};
  EXPECT_EQ(named, table);
  for (ovro_symbol *symbol : table) {
    ASSERT_NE(symbol, nullptr);
    EXPECT_NE(symbol->name, nullptr);
  }
  EXPECT_STREQ(common->s_list->name, "list");
  EXPECT_STREQ(common->s_nothing->name, "");
}

} // namespace
