// Attributes: fields of the instance record that the host sets from
// "@name value" box arguments and from messages named after them, with
// properties (label, category, ...) for the host's inspector.
#include "internal.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Every attribute object ever created; like classes they live for the process.
std::vector<std::unique_ptr<attribute_record>> &attribute_store() {
  // The vector is allocated once and never deleted, so no destructor runs at exit and the raw
  // pointers that classes keep in their attribute lists do not dangle.
  static auto *store = new std::vector<std::unique_ptr<attribute_record>>();
  return *store;
}

ovro_class *attribute_class() {
  // Made on the first call. If internal_class throws, the static stays uninitialised and the next
  // call tries again.
  static ovro_class *c = ovro_internal::internal_class("attribute");
  return c;
}

// Bytes that the attribute takes in the instance record. An s_long attribute is a 4-byte int32_t
// field there, although atoms carry longs as int64_t.
int64_t field_size(const attribute_record *a) {
  const ovro_common_symbols *common = common_symbols_gettable();
  if (a->type == common->s_long) {
    return static_cast<int64_t>(sizeof(int32_t));
  }
  if (a->type == common->s_float64) {
    return static_cast<int64_t>(sizeof(double));
  }
  return static_cast<int64_t>(sizeof(ovro_symbol *));
}

// NaN is refused here, which keeps it away from the cast in clamped_int32. Infinities pass: they
// clamp to an int32 limit in a long field and are stored as they are in a double field.
bool is_number(const ovro_atom &a) {
  return a.type == OVRO_T_LONG || (a.type == OVRO_T_FLOAT && !std::isnan(a.value.f));
}

// A long or a float truncated toward zero, kept inside the int32 range.
int32_t clamped_int32(const ovro_atom &a) {
  if (a.type == OVRO_T_LONG) {
    if (a.value.l > INT32_MAX) {
      return INT32_MAX;
    }
    return a.value.l < INT32_MIN ? INT32_MIN : static_cast<int32_t>(a.value.l);
  }
  // INT32_MAX is exact as a double, so with both limits tested first the cast sees only values
  // whose truncation fits.
  if (a.value.f >= static_cast<double>(INT32_MAX)) {
    return INT32_MAX;
  }
  return a.value.f <= static_cast<double>(INT32_MIN) ? INT32_MIN : static_cast<int32_t>(a.value.f);
}

attribute_record *class_attribute(ovro_class *c, const char *name) {
  return name != nullptr ? ovro_internal::find_attribute(c, gensym(name)) : nullptr;
}

// Only a symbol atom can start an attribute; the test looks at the first character, so numbers and
// other words count as values.
bool is_attribute_word(const ovro_atom &a) {
  return a.type == OVRO_T_SYMBOL && a.value.s != nullptr && a.value.s->name[0] == '@';
}

} // namespace

namespace ovro_internal {

// Compares symbol pointers, not text, so name has to come from gensym. class_addattr keeps names
// unique within a class, so the first match is the only one.
attribute_record *find_attribute(ovro_class *c, ovro_symbol *name) {
  if (c == nullptr) {
    return nullptr;
  }
  for (attribute_record *a : c->attributes) {
    if (a->name == name) {
      return a;
    }
  }
  return nullptr;
}

// Checks the single atom against the attribute's type and writes it into the record x. The
// attribute must belong to the class of x, because class_addattr checked the offset against that
// class's size only. On failure the field keeps its old value, and the reason is posted to the
// console.
int64_t attribute_set(void *x, attribute_record *attribute, int64_t argc, const ovro_atom *argv) {
  const char *name = attribute->name->name;
  if (argc < 1) {
    object_error(x, "\"%s\" needs a value", name);
    return OVRO_ERR_GENERIC;
  }
  // Every attribute holds one value; the rest would be dropped unseen.
  if (argc > 1) {
    object_error(x, "\"%s\" takes one value, not %lld", name, static_cast<long long>(argc));
    return OVRO_ERR_GENERIC;
  }
  const ovro_common_symbols *common = common_symbols_gettable();
  // The offset counts bytes from the start of the record, header included.
  char *field = static_cast<char *>(x) + attribute->offset;
  const ovro_atom &value = argv[0];
  if (attribute->type == common->s_symbol) {
    if (value.type != OVRO_T_SYMBOL || value.value.s == nullptr) {
      object_error(x, "\"%s\" needs a symbol", name);
      return OVRO_ERR_WRONG_TYPE;
    }
    // Copies the symbol pointer itself, not its text. Using memcpy here and below means the offset
    // need not be aligned for the field's type.
    std::memcpy(field, &value.value.s, sizeof(ovro_symbol *));
    return OVRO_ERR_NONE;
  }
  if (!is_number(value)) {
    object_error(x, "\"%s\" needs a number", name);
    return OVRO_ERR_WRONG_TYPE;
  }
  if (attribute->type == common->s_long) {
    // For example, 3.9 is stored as 3 and 5000000000 as 2147483647, without an error.
    const int32_t stored = clamped_int32(value);
    std::memcpy(field, &stored, sizeof stored);
  } else {
    // The remaining type is s_float64, as attr_offset_new admits just three. A long atom is
    // converted to a double on the way.
    const double stored = atom_getfloat(&value);
    std::memcpy(field, &stored, sizeof stored);
  }
  return OVRO_ERR_NONE;
}

} // namespace ovro_internal

extern "C" {

// Creates the attribute without attaching it to a class; class_addattr does that and checks the
// offset against the class size. The store keeps ownership, so the caller must not free the
// result.
OVRO_API ovro_object *attr_offset_new(const char *name, ovro_symbol *type, int64_t,
                                      ovro_method getter, ovro_method setter, int64_t offset) {
  const ovro_common_symbols *common = common_symbols_gettable();
  // Only the host's own accessors exist here; an attribute that asks for
  // others is refused rather than silently bypassing them.
  if (name == nullptr || offset < 0 || getter != nullptr || setter != nullptr ||
      (type != common->s_long && type != common->s_float64 && type != common->s_symbol)) {
    return nullptr;
  }
  // Declared outside the try block so that each early return below frees the record by itself.
  std::unique_ptr<attribute_record> a;
  ovro_class *c = nullptr;
  try {
    a = std::make_unique<attribute_record>();
    c = attribute_class();
  } catch (...) {
    return nullptr;
  }
  a->name = gensym(name);
  if (a->name == nullptr || !ovro_internal::host_object_init(&a->header, c, nullptr)) {
    return nullptr;
  }
  a->type = type;
  a->offset = offset;
  try {
    // A successful push_back leaves a empty, which is why the result is taken from the back of the
    // store.
    attribute_store().push_back(std::move(a));
  } catch (...) {
    // push_back changed nothing, so a still holds the record.
    ovro_internal::host_object_clear(&a->header);
    return nullptr;
  }
  return &attribute_store().back()->header;
}

OVRO_API int64_t class_addattr(ovro_class *c, ovro_object *attribute) {
  // The class pointer in the header tells attribute records from other host objects before the
  // cast below treats the object as one.
  if (c == nullptr || attribute == nullptr || attribute->o_class != attribute_class()) {
    return OVRO_ERR_INVALID_PTR;
  }
  auto *a = reinterpret_cast<attribute_record *>(attribute);
  // The field must lie inside the record, after the header.
  if (a->offset < static_cast<int64_t>(sizeof(ovro_object)) ||
      a->offset + field_size(a) > c->size) {
    // With a class size of 40, an s_long at offset 36 ends exactly at 40 and is accepted, while an
    // s_float64 there would end at 44 and is refused.
    return OVRO_ERR_GENERIC;
  }
  // The loop variable refers to the list's own slot, so assigning to it replaces the attribute in
  // place and keeps its position. The replaced record stays in the store.
  for (attribute_record *&existing : c->attributes) {
    if (existing->name == a->name) {
      existing = a;
      return OVRO_ERR_NONE;
    }
  }
  try {
    c->attributes.push_back(a);
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

OVRO_API int64_t class_attr_addattr_format(ovro_class *c, const char *attribute,
                                           const char *property, ovro_symbol *, int64_t,
                                           const char *format, ...) {
  attribute_record *a = class_attribute(c, attribute);
  if (a == nullptr) {
    return OVRO_ERR_ABSENT;
  }
  // Just the format "s" is accepted, so exactly one variable argument is read below, and it must
  // be a symbol pointer.
  if (property == nullptr || format == nullptr || std::strcmp(format, "s") != 0) {
    return OVRO_ERR_GENERIC;
  }
  va_list args;
  va_start(args, format);
  ovro_symbol *value = va_arg(args, ovro_symbol *);
  va_end(args);
  if (value == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  try {
    // Both texts are copied into the map, and setting a property again replaces its value.
    a->header.o_state->properties.insert_or_assign(std::string(property), std::string(value->name));
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

// Stores the text unchanged; nothing is parsed here. Otherwise it does the same as
// class_attr_addattr_format.
OVRO_API int64_t class_attr_addattr_parse(ovro_class *c, const char *attribute,
                                          const char *property, ovro_symbol *, int64_t,
                                          const char *text) {
  attribute_record *a = class_attribute(c, attribute);
  if (a == nullptr) {
    return OVRO_ERR_ABSENT;
  }
  if (property == nullptr || text == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  // Building the strings and growing the map can throw, and an exception must not leave through
  // the C interface.
  try {
    a->header.o_state->properties.insert_or_assign(std::string(property), std::string(text));
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

// Splits the arguments into groups, each an attribute word and the values up to the next one. In
// "5 @a 2 @b", 5 is skipped, @a gets one value, and @b gets none, which attribute_set refuses. An
// error does not stop the loop, so later attributes are still set, and the result is the code of
// the last failure.
OVRO_API int64_t attr_args_process(void *x, short argc, ovro_atom *argv) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || argc < 0 || (argc > 0 && argv == nullptr)) {
    return OVRO_ERR_INVALID_PTR;
  }
  int64_t result = OVRO_ERR_NONE;
  int i = 0;
  // Atoms before the first attribute word are passed over without an error.
  while (i < argc && !is_attribute_word(argv[i])) {
    ++i;
  }
  while (i < argc) {
    ovro_symbol *word = argv[i].value.s;
    int end = i + 1;
    while (end < argc && !is_attribute_word(argv[end])) {
      ++end;
    }
    // The + 1 skips the "@", as attributes are stored under their bare names.
    attribute_record *a = ovro_internal::find_attribute(object->o_class, gensym(word->name + 1));
    if (a == nullptr) {
      ovro_internal::console_post(
          x, ovro_internal::unknown_attribute_text(object->o_class, word->name + 1).c_str());
      result = OVRO_ERR_ABSENT;
    } else if (ovro_internal::attribute_set(x, a, end - i - 1, argv + i + 1) != OVRO_ERR_NONE) {
      result = OVRO_ERR_GENERIC;
    }
    i = end;
  }
  return result;
}

// The returned text belongs to the attribute's property map, so it is good only until the same
// property is set again.
OVRO_API const char *ovro_attr_property(ovro_class *c, const char *attribute,
                                        const char *property) {
  attribute_record *a = class_attribute(c, attribute);
  if (a == nullptr || property == nullptr) {
    return nullptr;
  }
  auto it = a->header.o_state->properties.find(property);
  return it != a->header.o_state->properties.end() ? it->second.c_str() : nullptr;
}

OVRO_API int64_t ovro_attr_getlong(void *x, const char *attribute, int64_t *value) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || value == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  attribute_record *a = class_attribute(object->o_class, attribute);
  if (a == nullptr) {
    return OVRO_ERR_ABSENT;
  }
  if (a->type != common_symbols_gettable()->s_long) {
    return OVRO_ERR_WRONG_TYPE;
  }
  // The field holds an int32_t, so it is read at that width and then widened; reading eight bytes
  // would take in whatever follows it in the record.
  int32_t stored = 0;
  std::memcpy(&stored, static_cast<char *>(x) + a->offset, sizeof stored);
  *value = stored;
  return OVRO_ERR_NONE;
}

} // extern "C"
