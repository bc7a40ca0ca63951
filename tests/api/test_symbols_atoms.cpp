// Interning of symbols, the common-symbol table, the identity translations
// and the atom getters' conversions.
#include "api_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

TEST(Symbols, EqualTextsGiveTheIdenticalSymbol) {
  std::string text = "interned";
  ovro_symbol *first = gensym(text.c_str());
  text[0] = 'X'; // the symbol keeps its own copy of the text
  EXPECT_EQ(gensym("interned"), first);
  EXPECT_STREQ(first->name, "interned");
  // Case and trailing spaces count, so these texts give symbols of their own.
  EXPECT_NE(gensym("Interned"), first);
  EXPECT_NE(gensym("interned "), first);
}

TEST(Symbols, CommonTableHoldsTheInternedSymbols) {
  ovro_common_symbols *table = common_symbols_gettable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(common_symbols_gettable(), table);
  EXPECT_EQ(table->s_box, gensym("box"));
  EXPECT_EQ(table->s_list, gensym("list"));
  EXPECT_EQ(table->s_long, gensym("long"));
  EXPECT_EQ(table->s_symbol, gensym("symbol"));
  EXPECT_EQ(table->s_float64, gensym("float64"));
  EXPECT_EQ(table->s_nothing, gensym(""));
  EXPECT_STREQ(table->s_nothing->name, "");
}

TEST(Symbols, TranslationsAreIdentity) {
  EXPECT_EQ(gensym_tr("Number of Points"), gensym("Number of Points"));
  const char *text = "Miscellaneous";
  // Only the text is compared here, so str_tr may return a different pointer, while gensym_tr must
  // give the very same symbol.
  EXPECT_STREQ(str_tr(text), "Miscellaneous");
}

// An atom with the result expected from each of the three getters, whatever the atom's own type.
struct atom_case {
  const char *name;
  ovro_atom atom;
  double as_float;
  int64_t as_long;
  const char *as_symbol;
};
// Cases print as their names in test listings.
inline void PrintTo(const atom_case &c, std::ostream *os) { *os << c.name; }

class AtomGetters : public ::testing::TestWithParam<atom_case> {};

TEST_P(AtomGetters, ConvertByType) {
  const atom_case &c = GetParam();
  EXPECT_EQ(atom_getfloat(&c.atom), c.as_float);
  EXPECT_EQ(atom_getlong(&c.atom), c.as_long);
  // The name is read without a null check, so atom_getsym must return a symbol for numbers too:
  // the one with the empty name.
  EXPECT_STREQ(atom_getsym(&c.atom)->name, c.as_symbol);
}

// Floats are cut toward zero, so -2.75 gives -2 and not the floor -3. 1e300 lies far beyond 64
// bits and must give the largest int64_t; a plain cast would be undefined there.
INSTANTIATE_TEST_SUITE_P(
    Atoms, AtomGetters,
    ::testing::Values(atom_case{"long", long_atom(-7), -7.0, -7, ""},
                      atom_case{"float_truncated_up", float_atom(2.75), 2.75, 2, ""},
                      atom_case{"float_truncated_toward_zero", float_atom(-2.75), -2.75, -2, ""},
                      atom_case{"symbol", sym_atom("word"), 0.0, 0, "word"},
                      atom_case{"huge_float", float_atom(1e300), 1e300,
                                std::numeric_limits<int64_t>::max(), ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Atoms, SettersTagTheAtom) {
  // One atom is reused throughout, so each setter has to replace the type left by the one before.
  ovro_atom a;
  int target = 0;
  atom_setobj(&a, &target);
  EXPECT_EQ(atom_gettype(&a), OVRO_T_OBJECT);
  EXPECT_EQ(atom_getobj(&a), &target);
  EXPECT_EQ(atom_getfloat(&a), 0.0);
  atom_setfloat(&a, 0.5);
  EXPECT_EQ(atom_gettype(&a), OVRO_T_FLOAT);
  // Once the atom holds a float, the earlier pointer must not come back: the getter goes by the
  // type and gives null.
  EXPECT_EQ(atom_getobj(&a), nullptr);
  atom_setsym(&a, gensym("s"));
  EXPECT_EQ(atom_gettype(&a), OVRO_T_SYMBOL);
  EXPECT_EQ(atom_getsym(&a), gensym("s"));
}
