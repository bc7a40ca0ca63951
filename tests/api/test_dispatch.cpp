// Message dispatch by the type codes a method was bound with, the refusals,
// the host-only "assist" call, object_method_imp and box creation.
#include "api_fixture.h"

#include <cstring>
#include <ostream>
#include <string>

using Dispatch = ApiTest;

// Surplus arguments are dropped without a message, unlike those of an attribute, where a second
// value is an error.
TEST_F(Dispatch, NoArgumentMethodIgnoresExtraArguments) {
  probe *x = make_probe();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(send(x, "bang", {long_atom(1), sym_atom("extra")}), OVRO_ERR_NONE);
  ASSERT_EQ(probe_calls().size(), 1u);
  EXPECT_EQ(probe_calls()[0].method, "bang");
  EXPECT_TRUE(console.empty());
}

// The probe records the symbol it was given in the call's selector field, hence "file" and not
// "open". The number after the symbol is ignored.
TEST_F(Dispatch, SymbolMethodReceivesTheFirstSymbol) {
  probe *x = make_probe();
  EXPECT_EQ(send(x, "open", {sym_atom("file"), long_atom(3)}), OVRO_ERR_NONE);
  ASSERT_EQ(probe_calls().size(), 1u);
  EXPECT_EQ(probe_calls()[0].method, "open");
  EXPECT_EQ(probe_calls()[0].selector, "file");
}

// The types must survive the trip: a float, a long and a symbol arrive in order as they were sent.
TEST_F(Dispatch, AtomsMethodReceivesSelectorCountAndACopy) {
  probe *x = make_probe();
  const std::vector<ovro_atom> args{float_atom(0.5), long_atom(2), sym_atom("w")};
  EXPECT_EQ(send(x, "list", args), OVRO_ERR_NONE);
  ASSERT_EQ(probe_calls().size(), 1u);
  // A reference into the record of calls, taken only after the size is asserted.
  const probe_call &call = probe_calls()[0];
  EXPECT_EQ(call.selector, "list");
  ASSERT_EQ(call.atoms.size(), 3u);
  EXPECT_EQ(atom_getfloat(&call.atoms[0]), 0.5);
  EXPECT_EQ(atom_getlong(&call.atoms[1]), 2);
  EXPECT_EQ(atom_getsym(&call.atoms[2]), gensym("w"));
  // The method overwrote its atoms; the sender's stay as they were.
  EXPECT_EQ(args[0].type, OVRO_T_FLOAT);
  // A method may change the atoms it is handed, so dispatch has to pass a copy and not the
  // sender's own array.
  EXPECT_EQ(args[0].value.f, 0.5);
}

// An empty list is a valid call for this kind of method, while a symbol method without its
// argument is refused.
TEST_F(Dispatch, AtomsMethodAcceptsAnEmptyList) {
  probe *x = make_probe();
  EXPECT_EQ(send(x, "list"), OVRO_ERR_NONE);
  ASSERT_EQ(probe_calls().size(), 1u);
  EXPECT_TRUE(probe_calls()[0].atoms.empty());
}

// A message that must be refused, with the exact text expected on the console.
struct refusal_case {
  const char *name;
  const char *selector;
  std::vector<ovro_atom> args;
  std::string console_text;
};
// Cases print as their names in test listings.
inline void PrintTo(const refusal_case &c, std::ostream *os) { *os << c.name; }

// What the probe class understands, as every refusal lists it.
const std::string understood = "; it understands: bang, count, emit, gain, list, mode, open";

class DispatchRefusals : public ApiTest, public ::testing::WithParamInterface<refusal_case> {};

// A refusal has to show in three ways: an error result, no method called, and exactly one console
// message whose source is the box. A close match is only suggested, so sending "Emit" must not run
// emit.
TEST_P(DispatchRefusals, ReachNothingAndReportOnTheConsole) {
  const refusal_case &c = GetParam();
  probe *x = make_probe();
  EXPECT_NE(send(x, c.selector, c.args), OVRO_ERR_NONE);
  EXPECT_TRUE(probe_calls().empty());
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0], c.console_text);
  EXPECT_EQ(console_sources[0], &x->header);
}

// The first three rows fail on the arguments, so their text names the need and leaves out the
// list. The others fail on the name and end with the list. A host-only method is answered just
// like an unknown one. "opem" is one changed letter from "open" and "counts" one extra letter from
// "count", which is near enough for a suggestion.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, DispatchRefusals,
    ::testing::Values(
        refusal_case{
            "symbol_method_without_argument", "open", {}, "\"open\" needs a symbol argument"},
        refusal_case{"symbol_method_with_number",
                     "open",
                     {long_atom(4)},
                     "\"open\" needs a symbol argument"},
        refusal_case{"symbol_method_symbol_not_first",
                     "open",
                     {float_atom(1), sym_atom("f")},
                     "\"open\" needs a symbol argument"},
        // The host-only methods are not among the messages a patch can send;
        // the attributes are.
        refusal_case{
            "host_only_method", "hidden", {}, "doesn't understand \"hidden\"" + understood},
        refusal_case{"host_only_assist",
                     "assist",
                     {long_atom(1)},
                     "doesn't understand \"assist\"" + understood},
        refusal_case{
            "unknown_selector", "frobnicate", {}, "doesn't understand \"frobnicate\"" + understood},
        refusal_case{"other_case",
                     "Emit",
                     {},
                     "doesn't understand \"Emit\" (did you mean \"emit\"?)" + understood},
        refusal_case{"letter_changed",
                     "opem",
                     {sym_atom("f")},
                     "doesn't understand \"opem\" (did you mean \"open\"?)" + understood},
        refusal_case{"letter_extra",
                     "counts",
                     {long_atom(1)},
                     "doesn't understand \"counts\" (did you mean \"count\"?)" + understood}),
    [](const auto &info) { return std::string(info.param.name); });

// The host reaches by this call the method that a sent message cannot. The numbers 1 and 2 select
// inlet and outlet, and the last number is the index that appears in the text.
TEST_F(Dispatch, AssistCallsTheHostOnlyMethodWithTheCallersBuffer) {
  probe *x = make_probe();
  char buffer[OVRO_ASSIST_BUFFER_SIZE] = "untouched";
  EXPECT_EQ(ovro_assist(x, 1, 3, buffer), OVRO_ERR_NONE);
  EXPECT_STREQ(buffer, "inlet 3");
  EXPECT_EQ(ovro_assist(x, 2, 0, buffer), OVRO_ERR_NONE);
  EXPECT_STREQ(buffer, "outlet 0");
}

// A dictionary serves as an object whose class has no assist method. The buffer must keep its
// text, so a caller can fill in a default before asking.
TEST_F(Dispatch, AssistFailsWithoutAnAssistMethod) {
  ovro_dictionary *d = ovro_dictionary_new();
  char buffer[OVRO_ASSIST_BUFFER_SIZE] = "untouched";
  EXPECT_NE(ovro_assist(d, 1, 0, buffer), OVRO_ERR_NONE);
  EXPECT_STREQ(buffer, "untouched");
  dictobj_release(d);
}

// The table is found through the class's extra entries under "methods". There is no such entry for
// "attributes".
TEST_F(Dispatch, MethodsTableHoldsBoundMethodsWithTheirProperties) {
  ovro_class *c = probe_class();
  auto *table = static_cast<ovro_hashtab *>(class_extra_lookup(c, gensym("methods")));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(class_extra_lookup(c, gensym("attributes")), nullptr);

  ovro_object *method = nullptr;
  ASSERT_EQ(hashtab_lookup(table, gensym("bang"), &method), OVRO_ERR_NONE);
  ASSERT_NE(method, nullptr);
  // Setting a property on the object taken from the table and reading it back through the class
  // shows that the table holds the bound method itself and not a copy. The next check shows that
  // other methods are unaffected.
  EXPECT_EQ(object_addattr_parse(method, "undocumented", gensym("long"), 0, "1"), OVRO_ERR_NONE);
  EXPECT_STREQ(ovro_method_property(c, "bang", "undocumented"), "1");
  EXPECT_EQ(ovro_method_property(c, "open", "undocumented"), nullptr);

  // Starts as null and must still be null after the failed lookup.
  ovro_object *missing = nullptr;
  EXPECT_NE(hashtab_lookup(table, gensym("nothing-bound"), &missing), OVRO_ERR_NONE);
  EXPECT_EQ(missing, nullptr);

  // This query also counts host-only methods, so a 1 does not mean that a patch can send the
  // message.
  EXPECT_EQ(ovro_class_has_method(c, "assist"), 1);
  EXPECT_EQ(ovro_class_has_method(c, "nothing-bound"), 0);
}

// The type codes are a variable argument list ended by OVRO_T_NOTHING. A lone long and a pair of
// symbols are both refused, and a refused method must not stay bound under its name.
TEST_F(Dispatch, ClassAddmethodRefusesUnsupportedTypeCodes) {
  ovro_class *c =
      class_new("apiprobe_refusals", nullptr, nullptr, sizeof(probe), nullptr, OVRO_T_NOTHING);
  ASSERT_NE(c, nullptr);
  // Only an address to bind is needed; the body is not run by this test.
  const auto f = reinterpret_cast<ovro_method>(+[](void *) {});
  EXPECT_NE(class_addmethod(c, f, "number", OVRO_T_LONG, OVRO_T_NOTHING), OVRO_ERR_NONE);
  EXPECT_NE(class_addmethod(c, f, "two", OVRO_T_SYMBOL, OVRO_T_SYMBOL, OVRO_T_NOTHING),
            OVRO_ERR_NONE);
  EXPECT_EQ(ovro_class_has_method(c, "number"), 0);
  EXPECT_EQ(ovro_class_has_method(c, "two"), 0);
}

// The result is a pointer, so the error code travels inside it. The expected value is widened
// through intptr_t before the cast to get the same bits.
TEST_F(Dispatch, ObjectMethodImpReportsAnAbsentMethod) {
  probe *x = make_probe();
  EXPECT_EQ(object_method_imp(x, gensym("nothing-bound"), nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
            reinterpret_cast<void *>(static_cast<intptr_t>(OVRO_ERR_ABSENT)));
}

// Making a class is not enough: until class_register is called, neither the lookup nor box
// creation finds it. An unregistered class and an unknown name both give null.
TEST_F(Dispatch, BoxNewFindsRegisteredClassesOnly) {
  EXPECT_EQ(ovro_class_find(gensym("box"), gensym("apiprobe")), probe_class());
  EXPECT_NE(make_probe(), nullptr);
  ovro_class *unregistered =
      class_new("apiprobe_unregistered", nullptr, nullptr, sizeof(probe), nullptr, OVRO_T_NOTHING);
  ASSERT_NE(unregistered, nullptr);
  EXPECT_EQ(ovro_class_find(gensym("box"), gensym("apiprobe_unregistered")), nullptr);
  EXPECT_EQ(ovro_box_new(gensym("apiprobe_unregistered"), 0, nullptr), nullptr);
  EXPECT_EQ(ovro_box_new(gensym("no-such-class"), 0, nullptr), nullptr);
}

// The later registration wins and is not reported as an error, so the console stays empty.
TEST_F(Dispatch, RegisteringTheSameNameAgainReplacesTheClass) {
  ovro_class *first =
      class_new("apiprobe_twice", nullptr, nullptr, sizeof(probe), nullptr, OVRO_T_NOTHING);
  ovro_class *second =
      class_new("apiprobe_twice", nullptr, nullptr, sizeof(probe), nullptr, OVRO_T_NOTHING);
  EXPECT_EQ(class_register(gensym("box"), first), OVRO_ERR_NONE);
  EXPECT_EQ(class_register(gensym("box"), second), OVRO_ERR_NONE);
  EXPECT_EQ(ovro_class_find(gensym("box"), gensym("apiprobe_twice")), second);
  EXPECT_TRUE(console.empty());
}

TEST_F(Dispatch, ObjectFreeCallsTheDestructorAndReleasesTheRecord) {
  // The counter runs on across tests, so only its change is compared.
  const int64_t frees = probe_frees();
  probe *x = make_probe();
  ASSERT_NE(x, nullptr);
  // Shows that the box does take memory; without this, the final comparison with blocks_before
  // could pass with nothing measured.
  EXPECT_GT(ovro_sysmem_live_blocks(), blocks_before);
  delete_probe(x);
  EXPECT_EQ(probe_frees(), frees + 1);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
}
