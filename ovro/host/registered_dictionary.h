// The entries of a dictionary registered with the host, whoever registered
// it (a dict statement or a box such as draskel), as the host's values.
#pragma once

#include "json_dictionary.h"

#include <optional>
#include <string>
#include <vector>

// The entries of the dictionary registered under name, in insertion order,
// or nothing when no dictionary is registered under it. An object atom
// becomes the text "<object>" (see from_atom); object_atoms counts them
// when given.
std::optional<std::vector<DictionaryEntry>> registered_dictionary(const std::string &name,
                                                                  int64_t *object_atoms = nullptr);
