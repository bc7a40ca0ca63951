// Symbols: interned texts compared by pointer, the identity translations and
// the table of common symbols.
#include "internal.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Hashes texts of any form alike, so that looking a text up needs no
// std::string (whose construction may allocate and fail).
struct text_hash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using symbol_map = std::unordered_map<std::string, ovro_symbol, text_hash, std::equal_to<>>;

// Node-based, so the symbols and their key texts never move; the table lives
// for the process.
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
  try {
    symbol_map &table = symbol_table();
    if (auto found = table.find(key); found != table.end()) {
      return &found->second;
    }
    auto it = table.try_emplace(std::string(key), ovro_symbol{nullptr}).first;
    it->second.name = it->first.c_str();
    return &it->second;
  } catch (...) {
    return nullptr; // no memory for a new symbol
  }
}

OVRO_API ovro_symbol *gensym_tr(const char *text) { return gensym(text); }

OVRO_API const char *str_tr(const char *text) { return text; }

OVRO_API ovro_common_symbols *common_symbols_gettable(void) { return &common_table; }

} // extern "C"
