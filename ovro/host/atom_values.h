// Conversion between the host's values (script words, JSON entries, printed
// lists) and OvroAPI atoms. A failure to intern a symbol is a ScriptError.
#pragma once

#include "value.h"

#include <ovro/ovro.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The interned symbol of a text; throws ScriptError when gensym fails.
ovro_symbol *symbol_of(const std::string &text);

ovro_atom to_atom(const Value &value);

// Script words as atoms: numbers as numbers, other words as symbols.
std::vector<ovro_atom> to_atoms(std::span<const std::string_view> words);

std::vector<ovro_atom> to_atoms(std::span<const Value> values);

// An atom as a value; an object atom, meaningless outside the process,
// becomes the text "<object>".
Value from_atom(const ovro_atom &atom);
