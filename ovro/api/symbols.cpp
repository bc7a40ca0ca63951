// Symbols: interned texts compared by pointer, the identity translations and
// the table of common symbols.
#include "internal.h"

#include <string>
#include <unordered_map>

namespace {

// Node-based, so the symbols and their key texts never move; the table lives
// for the process.
std::unordered_map<std::string, ovro_symbol> &symbol_table() {
  static auto *table = new std::unordered_map<std::string, ovro_symbol>();
  return *table;
}

} // namespace

extern "C" {

OVRO_API ovro_symbol *gensym(const char *text) {
  try {
    auto &table = symbol_table();
    auto [it, inserted] = table.try_emplace(text != nullptr ? text : "", ovro_symbol{nullptr});
    if (inserted) {
      it->second.name = it->first.c_str();
    }
    return &it->second;
  } catch (...) {
    return nullptr; // no memory for a new symbol
  }
}

OVRO_API ovro_symbol *gensym_tr(const char *text) { return gensym(text); }

OVRO_API const char *str_tr(const char *text) { return text; }

OVRO_API ovro_common_symbols *common_symbols_gettable(void) {
  static ovro_common_symbols table{gensym("box"),    gensym("list"),    gensym("long"),
                                   gensym("symbol"), gensym("float64"), gensym("")};
  return &table;
}

} // extern "C"
