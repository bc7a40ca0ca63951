// Symbols: interned texts compared by pointer, the identity translations and
// the table of common symbols.
#include "internal.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// A symbol with the text it names; made once and never freed, so that the
// symbol and its text never move.
struct symbol_record {
  std::string text;
  ovro_symbol symbol;
};

// Keyed by a view of each record's own text, so that looking a text up needs
// no std::string (whose construction may allocate and fail). The table lives
// for the process.
using symbol_map = std::unordered_map<std::string_view, symbol_record *>;

symbol_map &symbol_table() {
  static auto *table = new symbol_map();
  return *table;
}

// The common symbols are static: interning them never allocates, so the
// table of them is whole even when memory runs out on first use.
ovro_symbol common[] = {{"box"}, {"list"}, {"long"}, {"symbol"}, {"float64"}, {""}};

ovro_common_symbols common_table{&common[0], &common[1], &common[2],
                                 &common[3], &common[4], &common[5]};

} // namespace

extern "C" {

OVRO_API ovro_symbol *gensym(const char *text) {
  const std::string_view key = text != nullptr ? text : "";
  for (ovro_symbol &symbol : common) {
    if (key == symbol.name) {
      return &symbol;
    }
  }
  symbol_record *record = nullptr;
  try {
    symbol_map &table = symbol_table();
    if (auto found = table.find(key); found != table.end()) {
      return &found->second->symbol;
    }
    record = new symbol_record{std::string(key), ovro_symbol{nullptr}};
    record->symbol.name = record->text.c_str();
    table.emplace(record->text, record);
    return &record->symbol;
  } catch (...) {
    delete record;
    return nullptr; // no memory for a new symbol
  }
}

OVRO_API ovro_symbol *gensym_tr(const char *text) { return gensym(text); }

OVRO_API const char *str_tr(const char *text) { return text; }

OVRO_API ovro_common_symbols *common_symbols_gettable(void) { return &common_table; }

} // extern "C"
