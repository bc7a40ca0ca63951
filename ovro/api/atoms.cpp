// Atoms: setters and getters of the tagged values that messages carry.
#include "internal.h"

#include <cmath>

namespace {

// A double truncated toward zero and kept inside the int64 range (NaN gives 0).
int64_t truncate_to_long(double value) {
  // NaN compares false with every bound, so it would pass both range tests below and reach the
  // cast, whose result is undefined for it.
  if (std::isnan(value)) {
    return 0;
  }
  // As a double this literal rounds up to 2^63, the first value that no longer fits. The next
  // smaller double, 2^63 - 1024, still goes through the cast.
  if (value >= 9223372036854775807.0) {
    return INT64_MAX;
  }
  if (value <= -9223372036854775808.0) {
    return INT64_MIN;
  }
  return static_cast<int64_t>(value);
}

} // namespace

extern "C" {

OVRO_API void atom_setlong(ovro_atom *a, int64_t value) {
  if (a != nullptr) {
    a->type = OVRO_T_LONG;
    a->value.l = value;
  }
}

OVRO_API void atom_setfloat(ovro_atom *a, double value) {
  if (a != nullptr) {
    a->type = OVRO_T_FLOAT;
    a->value.f = value;
  }
}

OVRO_API void atom_setsym(ovro_atom *a, ovro_symbol *value) {
  if (a != nullptr) {
    a->type = OVRO_T_SYMBOL;
    a->value.s = value;
  }
}

OVRO_API void atom_setobj(ovro_atom *a, void *value) {
  if (a != nullptr) {
    a->type = OVRO_T_OBJECT;
    a->value.o = value;
  }
}

// Longs beyond 2^53 may be rounded. Null and non-numeric atoms read as 0.0, so a caller that must
// tell them from a real zero checks the type first, as dictionary_getfloat does.
OVRO_API double atom_getfloat(const ovro_atom *a) {
  if (a == nullptr) {
    return 0.0;
  }
  switch (a->type) {
  case OVRO_T_LONG:
    return static_cast<double>(a->value.l);
  case OVRO_T_FLOAT:
    return a->value.f;
  default:
    return 0.0;
  }
}

// Floats lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
OVRO_API int64_t atom_getlong(const ovro_atom *a) {
  if (a == nullptr) {
    return 0;
  }
  switch (a->type) {
  case OVRO_T_LONG:
    return a->value.l;
  case OVRO_T_FLOAT:
    return truncate_to_long(a->value.f);
  default:
    return 0;
  }
}

// A stored null symbol is handled like a wrong type.
OVRO_API ovro_symbol *atom_getsym(const ovro_atom *a) {
  if (a == nullptr || a->type != OVRO_T_SYMBOL || a->value.s == nullptr) {
    return gensym("");
  }
  return a->value.s;
}

OVRO_API void *atom_getobj(const ovro_atom *a) {
  if (a == nullptr || a->type != OVRO_T_OBJECT) {
    return nullptr;
  }
  return a->value.o;
}

OVRO_API int32_t atom_gettype(const ovro_atom *a) {
  return a != nullptr ? a->type : OVRO_T_NOTHING;
}

} // extern "C"
