// Test fixture that drives the built draskel module as the host does: the
// module file is loaded through OvroAPI, boxes are created by class name,
// messages go through the host's dispatch, every send and console line is
// recorded, and registered dictionaries are read back through OvroAPI.
#pragma once

#include "../module/module_box_test.h"

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct SentMessage {
  int64_t outlet;
  std::string selector;
  std::vector<ovro_atom> atoms;
};

// One entry of a registered dictionary: its key and its atoms.
struct Entry {
  std::string key;
  bool is_array;
  std::vector<ovro_atom> atoms;
};

inline ovro_atom num(double value) {
  ovro_atom a;
  atom_setfloat(&a, value);
  return a;
}

inline ovro_atom whole(int64_t value) {
  ovro_atom a;
  atom_setlong(&a, value);
  return a;
}

inline ovro_atom sym(const char *text) {
  ovro_atom a;
  atom_setsym(&a, gensym(text));
  return a;
}

class DraskelBox : public ModuleBoxTest<DraskelBox> {
protected:
  static void SetUpTestSuite() { load_module(DRASKEL_MODULE_PATH); }

  // A box with a dictionary name, or the default one when name is null.
  void *make_box(const char *name = nullptr) {
    std::vector<ovro_atom> args;
    if (name != nullptr) {
      args = {sym("@name"), sym(name)};
    }
    return make_box_of("draskel", args);
  }

  // The entries of the dictionary registered under name, or nothing.
  static std::optional<std::vector<Entry>> registered(const char *name) {
    ovro_dictionary *d = dictobj_findregistered_retain(gensym(name));
    if (d == nullptr) {
      return std::nullopt;
    }
    std::vector<Entry> entries;
    for (int64_t i = 0; i < ovro_dictionary_entry_count(d); ++i) {
      ovro_symbol *key = nullptr;
      int32_t is_array = 0;
      int64_t argc = 0;
      const ovro_atom *argv = nullptr;
      EXPECT_EQ(ovro_dictionary_entry(d, i, &key, &is_array, &argc, &argv), OVRO_ERR_NONE);
      entries.push_back({key->name, is_array != 0, std::vector<ovro_atom>(argv, argv + argc)});
    }
    dictobj_release(d);
    return entries;
  }

  // The numbers of an entry, or an empty list when it is absent.
  static std::vector<double> numbers(const std::vector<Entry> &entries, const std::string &key) {
    for (const Entry &entry : entries) {
      if (entry.key == key) {
        std::vector<double> values;
        for (const ovro_atom &atom : entry.atoms) {
          EXPECT_EQ(atom.type, OVRO_T_FLOAT) << key;
          values.push_back(atom_getfloat(&atom));
        }
        return values;
      }
    }
    return {};
  }

  static std::string symbol(const std::vector<Entry> &entries, const std::string &key) {
    for (const Entry &entry : entries) {
      if (entry.key == key && entry.atoms.size() == 1 && entry.atoms[0].type == OVRO_T_SYMBOL) {
        return entry.atoms[0].value.s->name;
      }
    }
    return "<absent>";
  }

  static std::vector<std::string> keys(const std::vector<Entry> &entries) {
    std::vector<std::string> names;
    for (const Entry &entry : entries) {
      names.push_back(entry.key);
    }
    return names;
  }

  // The number lists sent on the outlet, in order.
  std::vector<std::vector<double>> lists_from(int64_t outlet) const {
    std::vector<std::vector<double>> lists;
    for (const SentMessage &message : sent) {
      if (message.outlet == outlet && message.selector == "list") {
        std::vector<double> values;
        for (const ovro_atom &atom : message.atoms) {
          values.push_back(atom_getfloat(&atom));
        }
        lists.push_back(values);
      }
    }
    return lists;
  }

  std::vector<SentMessage> sent;

private:
  friend class ModuleBoxTest<DraskelBox>;

  void record(int64_t outlet, const char *selector, int64_t argc, const ovro_atom *argv) {
    sent.push_back({outlet, selector, std::vector<ovro_atom>(argv, argv + argc)});
  }
};
