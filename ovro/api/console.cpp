// The host console: object errors formatted and handed to the installed
// handler, by default printed to stderr as "NAME: TEXT".
#include "internal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

void default_handler(void *, ovro_object *source, const char *text) {
  const char *name = source != nullptr ? ovro_object_name(source) : nullptr;
  std::fprintf(stderr, "%s: %s\n", name != nullptr ? name : "ovro", text);
}

struct console_target {
  ovro_console_handler handler = default_handler;
  void *context = nullptr;
};

console_target &target() {
  static console_target t;
  return t;
}

} // namespace

namespace ovro_internal {

void console_post(void *x, const char *text) {
  console_target &t = target();
  t.handler(t.context, static_cast<ovro_object *>(x), text != nullptr ? text : "");
}

} // namespace ovro_internal

extern "C" {

OVRO_API void ovro_console_set_handler(ovro_console_handler handler, void *context) {
  console_target &t = target();
  t.handler = handler != nullptr ? handler : default_handler;
  t.context = handler != nullptr ? context : nullptr;
}

OVRO_API void object_error(void *x, const char *format, ...) {
  if (format == nullptr) {
    return;
  }
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    ovro_internal::console_post(x, format);
    return;
  }
  if (static_cast<size_t>(length) < sizeof small) {
    va_end(again);
    ovro_internal::console_post(x, small);
    return;
  }
  // Longer texts are formatted again into a buffer of their full size;
  // without memory for it, the text is posted cut to the small buffer.
  std::string text;
  try {
    text.resize(static_cast<size_t>(length) + 1);
  } catch (...) {
    va_end(again);
    ovro_internal::console_post(x, small);
    return;
  }
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(length));
  ovro_internal::console_post(x, text.c_str());
}

} // extern "C"
