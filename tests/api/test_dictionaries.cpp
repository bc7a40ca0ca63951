// Dictionaries: the retain count through the registry, lookups and releases,
// and every getter on a present key, an absent key and a value of another
// kind.
#include "api_fixture.h"

#include <ostream>
#include <string>

namespace {

// Gives each test a dictionary with one entry of every kind the getters tell apart: a symbol, a
// float, a long, an array of three atoms and an empty array. The fixture holds the creator's
// retention in d, and the getter suites below name these keys in their case tables.
class Dictionaries : public ApiTest {
protected:
  void SetUp() override {
    // The base set-up runs before the dictionary exists and the base tear-down after it is
    // released, so the dictionary's lifetime lies wholly inside the base fixture's.
    ApiTest::SetUp();
    d = ovro_dictionary_new();
    ASSERT_NE(d, nullptr);
    const ovro_atom schema = sym_atom("draskel");
    const ovro_atom gain = float_atom(0.25);
    const ovro_atom order = long_atom(4);
    ovro_dictionary_append_atom(d, gensym("schema"), &schema);
    ovro_dictionary_append_atom(d, gensym("gain"), &gain);
    ovro_dictionary_append_atom(d, gensym("order"), &order);
    // Floats and a long are mixed on purpose: the array test checks that each atom comes back with
    // its own value, -0.5 at index 1 and 2 at index 2.
    const ovro_atom values[] = {float_atom(1.0), float_atom(-0.5), long_atom(2)};
    ovro_dictionary_append_atoms(d, gensym("poles"), 3, values);
    // No values and a null pointer still make an entry. The key is then present with a count of 0,
    // which differs from an absent key.
    ovro_dictionary_append_atoms(d, gensym("empty"), 0, nullptr);
  }

  void TearDown() override {
    // Runs whether or not the test registered the name, so the result is not checked. It keeps a
    // registration from reaching the next test when an assertion ends this one early.
    ovro_dictionary_unregister(gensym("api-test-dict"));
    // A test that gives up the creator's retention itself sets d to null, so that it is not
    // released twice.
    if (d != nullptr) {
      EXPECT_EQ(dictobj_release(d), OVRO_ERR_NONE);
    }
    ApiTest::TearDown();
  }

  ovro_dictionary *d = nullptr;
};

} // namespace

// The count runs 1 when created, 2 when registered, 3 when looked up, 2 when the lookup is
// released and 1 when unregistered. A lookup that fails returns null and holds nothing, so there
// is nothing to release.
TEST_F(Dictionaries, RegistryAndLookupsEachHoldARetention) {
  EXPECT_EQ(ovro_object_retain_count(d), 1);
  ASSERT_EQ(ovro_dictionary_register(d, gensym("api-test-dict")), OVRO_ERR_NONE);
  EXPECT_EQ(ovro_object_retain_count(d), 2);

  ovro_dictionary *found = dictobj_findregistered_retain(gensym("api-test-dict"));
  EXPECT_EQ(found, d);
  EXPECT_EQ(ovro_object_retain_count(d), 3);
  EXPECT_EQ(dictobj_release(found), OVRO_ERR_NONE);
  EXPECT_EQ(ovro_object_retain_count(d), 2);

  EXPECT_EQ(dictobj_findregistered_retain(gensym("api-test-other")), nullptr);
  EXPECT_EQ(ovro_dictionary_unregister(gensym("api-test-dict")), OVRO_ERR_NONE);
  EXPECT_EQ(ovro_object_retain_count(d), 1);
  EXPECT_EQ(dictobj_findregistered_retain(gensym("api-test-dict")), nullptr);
}

// There are three holders here: the creator, the registry and the lookup. The count goes from 3 to
// 2 to 1 as the first two let go, and the dictionary must stay readable until the third does.
TEST_F(Dictionaries, ReleasedByEveryHolderItIsFreedAndFurtherReleasesAreRefused) {
  ASSERT_EQ(ovro_dictionary_register(d, gensym("api-test-dict")), OVRO_ERR_NONE);
  ovro_dictionary *found = dictobj_findregistered_retain(gensym("api-test-dict"));
  EXPECT_EQ(dictobj_release(d), OVRO_ERR_NONE); // the creator lets go
  // Tells TearDown that the creator's retention is already gone.
  d = nullptr;
  EXPECT_EQ(ovro_object_retain_count(found), 2);
  EXPECT_EQ(ovro_dictionary_unregister(gensym("api-test-dict")), OVRO_ERR_NONE);
  // The lookup's retention keeps it readable.
  ovro_symbol *schema = nullptr;
  EXPECT_EQ(dictionary_getsym(found, gensym("schema"), &schema), OVRO_ERR_NONE);
  EXPECT_EQ(schema, gensym("draskel"));
  EXPECT_EQ(dictobj_release(found), OVRO_ERR_NONE); // freed now
  EXPECT_EQ(dictobj_release(found), OVRO_ERR_INVALID_PTR);
}

// A name holds one dictionary at a time. Registering the second drops the registry's hold on d,
// back to 1, and takes one on other, making 2. Registering other again under the same name must
// leave it at 2, not raise it to 3.
TEST_F(Dictionaries, RegisteringAnotherUnderTheNameReleasesTheFirst) {
  ovro_dictionary *other = ovro_dictionary_new();
  ASSERT_EQ(ovro_dictionary_register(d, gensym("api-test-dict")), OVRO_ERR_NONE);
  ASSERT_EQ(ovro_dictionary_register(other, gensym("api-test-dict")), OVRO_ERR_NONE);
  EXPECT_EQ(ovro_object_retain_count(d), 1);
  EXPECT_EQ(ovro_object_retain_count(other), 2);
  ASSERT_EQ(ovro_dictionary_register(other, gensym("api-test-dict")), OVRO_ERR_NONE);
  EXPECT_EQ(ovro_object_retain_count(other), 2);
  // Gives up only the creator's retention; the registry's goes when TearDown unregisters the name.
  EXPECT_EQ(dictobj_release(other), OVRO_ERR_NONE);
}

// The new value may be of another kind. Once the array is replaced by a symbol, asking for an
// array is a type error, so nothing of the old value shows through.
TEST_F(Dictionaries, AppendingAnExistingKeyReplacesTheValueInPlace) {
  const ovro_atom replaced = sym_atom("other");
  EXPECT_EQ(ovro_dictionary_append_atom(d, gensym("poles"), &replaced), OVRO_ERR_NONE);
  ovro_symbol *value = nullptr;
  EXPECT_EQ(dictionary_getsym(d, gensym("poles"), &value), OVRO_ERR_NONE);
  EXPECT_EQ(value, gensym("other"));
  ovro_object *array = nullptr;
  EXPECT_EQ(dictionary_getatomarray(d, gensym("poles"), &array), OVRO_ERR_WRONG_TYPE);
}

// Reaches the atoms through a message to the array object instead of a dictionary getter. The
// message writes to the two out-variables and returns null on success; the remaining arguments are
// padding.
TEST_F(Dictionaries, AtomArrayAnswersGetatoms64) {
  ovro_object *array = nullptr;
  ASSERT_EQ(dictionary_getatomarray(d, gensym("poles"), &array), OVRO_ERR_NONE);
  ASSERT_NE(array, nullptr);
  // This count is an int64_t, while dictionary_getatoms below takes an int32_t. Both are passed by
  // address, so the widths must not be swapped.
  int64_t count = 0;
  ovro_atom *atoms = nullptr;
  EXPECT_EQ(object_method_imp(array, gensym("getatoms64"), &count, &atoms, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
            nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(atom_getfloat(&atoms[1]), -0.5);
  EXPECT_EQ(atom_getlong(&atoms[2]), 2);
  // The atoms are the dictionary's own storage.
  int32_t argc = 0;
  ovro_atom *argv = nullptr;
  ASSERT_EQ(dictionary_getatoms(d, gensym("poles"), &argc, &argv), OVRO_ERR_NONE);
  // Equal pointers show that neither route makes a copy, so the caller must not free the atoms.
  EXPECT_EQ(argv, atoms);
}

// Each getter, the key it reads, and what it must give: the expected error
// (the out-variable then stays as it was) or the expected value.
struct getter_case {
  const char *name;
  const char *key;
  // Also decides which branch of a test runs: with OVRO_ERR_NONE the stored value is expected,
  // otherwise the untouched out-variable.
  int64_t error;
};
// Cases print as their names in test listings.
inline void PrintTo(const getter_case &c, std::ostream *os) { *os << c.name; }

class SymGetter : public Dictionaries, public ::testing::WithParamInterface<getter_case> {};

// The plain getter reports an error and leaves the sentinel alone. The one with a default succeeds
// in every case, so its caller cannot tell an absent key from a value of the wrong kind: both give
// "fallback".
TEST_P(SymGetter, GivesOnlySymbols) {
  const getter_case &c = GetParam();
  ovro_symbol *sentinel = gensym("sentinel");
  ovro_symbol *value = sentinel;
  EXPECT_EQ(dictionary_getsym(d, gensym(c.key), &value), c.error);
  if (c.error == OVRO_ERR_NONE) {
    EXPECT_EQ(value, gensym("draskel"));
  } else {
    EXPECT_EQ(value, sentinel);
  }
  ovro_symbol *with_default = nullptr;
  EXPECT_EQ(dictionary_getdefsym(d, gensym(c.key), &with_default, gensym("fallback")),
            OVRO_ERR_NONE);
  EXPECT_EQ(with_default, c.error == OVRO_ERR_NONE ? gensym("draskel") : gensym("fallback"));
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, SymGetter,
                         ::testing::Values(getter_case{"present", "schema", OVRO_ERR_NONE},
                                           getter_case{"absent", "nope", OVRO_ERR_ABSENT},
                                           getter_case{"number", "gain", OVRO_ERR_WRONG_TYPE},
                                           getter_case{"array", "poles", OVRO_ERR_WRONG_TYPE}),
                         [](const auto &info) { return std::string(info.param.name); });

struct float_case {
  const char *name;
  const char *key;
  int64_t error;
  // Read only when error is OVRO_ERR_NONE; the 0.0 in the failing rows is not compared with
  // anything.
  double value;
};
// Cases print as their names in test listings.
inline void PrintTo(const float_case &c, std::ostream *os) { *os << c.name; }

class FloatGetter : public Dictionaries, public ::testing::WithParamInterface<float_case> {};

// A long is converted, so "order" reads as 4.0, but a symbol or an array is refused, even though
// the array begins with a float. The starting -99.0 and the default 7.5 match no stored value,
// which shows where each result came from.
TEST_P(FloatGetter, GivesLongsAndFloats) {
  const float_case &c = GetParam();
  double value = -99.0;
  EXPECT_EQ(dictionary_getfloat(d, gensym(c.key), &value), c.error);
  EXPECT_EQ(value, c.error == OVRO_ERR_NONE ? c.value : -99.0);
  double with_default = 0.0;
  EXPECT_EQ(dictionary_getdeffloat(d, gensym(c.key), &with_default, 7.5), OVRO_ERR_NONE);
  EXPECT_EQ(with_default, c.error == OVRO_ERR_NONE ? c.value : 7.5);
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, FloatGetter,
                         ::testing::Values(float_case{"float", "gain", OVRO_ERR_NONE, 0.25},
                                           float_case{"long", "order", OVRO_ERR_NONE, 4.0},
                                           float_case{"absent", "nope", OVRO_ERR_ABSENT, 0.0},
                                           float_case{"symbol", "schema", OVRO_ERR_WRONG_TYPE, 0.0},
                                           float_case{"array", "poles", OVRO_ERR_WRONG_TYPE, 0.0}),
                         [](const auto &info) { return std::string(info.param.name); });

struct atoms_case {
  const char *name;
  const char *key;
  int64_t error;
  // Compared only on success.
  int32_t count;
};
// Cases print as their names in test listings.
inline void PrintTo(const atoms_case &c, std::ostream *os) { *os << c.name; }

class AtomsGetters : public Dictionaries, public ::testing::WithParamInterface<atoms_case> {};

// Both out-variables start with values no success can leave: a count of -5 and the address of a
// local atom. The pointer must be replaced even for the empty array, where the count is 0.
TEST_P(AtomsGetters, GiveArraysAndSingleAtoms) {
  const atoms_case &c = GetParam();
  int32_t argc = -5;
  ovro_atom sentinel{};
  ovro_atom *argv = &sentinel;
  EXPECT_EQ(dictionary_getatoms(d, gensym(c.key), &argc, &argv), c.error);
  if (c.error == OVRO_ERR_NONE) {
    EXPECT_EQ(argc, c.count);
    EXPECT_NE(argv, &sentinel);
  } else {
    EXPECT_EQ(argc, -5);
    EXPECT_EQ(argv, &sentinel);
  }
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, AtomsGetters,
                         ::testing::Values(atoms_case{"array", "poles", OVRO_ERR_NONE, 3},
                                           atoms_case{"single_atom", "gain", OVRO_ERR_NONE, 1},
                                           atoms_case{"empty_array", "empty", OVRO_ERR_NONE, 0},
                                           atoms_case{"absent", "nope", OVRO_ERR_ABSENT, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// A single atom is presented as an array of one, so callers can read either kind of entry with the
// same loop.
TEST_F(Dictionaries, SingleAtomEntryGivesItsOwnAtom) {
  int32_t argc = 0;
  ovro_atom *argv = nullptr;
  ASSERT_EQ(dictionary_getatoms(d, gensym("gain"), &argc, &argv), OVRO_ERR_NONE);
  ASSERT_EQ(argc, 1);
  EXPECT_EQ(atom_getfloat(argv), 0.25);
}

// Stricter than dictionary_getatoms: "gain" is a type error here, where that getter gives an array
// of one. The out-variable is left alone on both errors.
TEST_F(Dictionaries, AtomArrayGetterRefusesSingleAtomsAndAbsentKeys) {
  ovro_object sentinel{};
  ovro_object *value = &sentinel;
  EXPECT_EQ(dictionary_getatomarray(d, gensym("gain"), &value), OVRO_ERR_WRONG_TYPE);
  EXPECT_EQ(dictionary_getatomarray(d, gensym("nope"), &value), OVRO_ERR_ABSENT);
  EXPECT_EQ(value, &sentinel);
}

// Keys are found through an index: with thousands of keys, some replaced
// by values of the other kind, every key still gives its own latest value.
TEST_F(Dictionaries, ManyKeysEachGiveTheirOwnLatestValue) {
  constexpr int keys = 5000;
  const auto key = [](int i) { return gensym(("key-" + std::to_string(i)).c_str()); };
  // Even keys get a single atom and odd keys an array of one, so both kinds lie side by side in
  // the index.
  for (int i = 0; i < keys; ++i) {
    const ovro_atom value = long_atom(i);
    ASSERT_EQ(i % 2 == 0 ? ovro_dictionary_append_atom(d, key(i), &value)
                         : ovro_dictionary_append_atoms(d, key(i), 1, &value),
              OVRO_ERR_NONE);
  }
  // Every seventh key is replaced by a single float. Key 7 changes from an array to -7.5 and key
  // 14 from a long to -14.5. The extra half makes key 0 differ too: -0.5 instead of 0.
  for (int i = 0; i < keys; i += 7) {
    const ovro_atom value = float_atom(-i - 0.5);
    ASSERT_EQ(ovro_dictionary_append_atom(d, key(i), &value), OVRO_ERR_NONE);
  }
  for (int i = 0; i < keys; ++i) {
    double value = 0;
    // getfloat refuses arrays, so only odd keys that were not replaced fail: key 9 is still an
    // array, while key 21 became a single atom.
    ASSERT_EQ(dictionary_getfloat(d, key(i), &value),
              i % 2 == 0 || i % 7 == 0 ? OVRO_ERR_NONE : OVRO_ERR_WRONG_TYPE)
        << "key " << i;
    int32_t argc = 0;
    ovro_atom *argv = nullptr;
    // Unlike getfloat, this reads both kinds, so the value of every key can be checked.
    ASSERT_EQ(dictionary_getatoms(d, key(i), &argc, &argv), OVRO_ERR_NONE) << "key " << i;
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getfloat(argv), i % 7 == 0 ? -i - 0.5 : i) << "key " << i;
  }
  double absent = 0;
  // The keys run from 0 to 4999, so key-5000 is the first one that was not added.
  EXPECT_EQ(dictionary_getfloat(d, key(keys), &absent), OVRO_ERR_ABSENT);
}
