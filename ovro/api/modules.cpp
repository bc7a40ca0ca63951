// Modules: loads a module file with the platform loader, finds its ext_main
// and calls it once per path.
#include "internal.h"

#include <cstdio>
#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Paths whose ext_main has run. Modules stay loaded for the process: their
// classes hold pointers into them.
std::set<std::string> &loaded_paths() {
  static auto *paths = new std::set<std::string>();
  return *paths;
}

int64_t fail(char *error, size_t error_size, const std::string &text) {
  if (error != nullptr && error_size > 0) {
    std::snprintf(error, error_size, "%s", text.c_str());
  }
  return OVRO_ERR_GENERIC;
}

// The text of a loader message on one line.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  for (char &c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

#ifdef _WIN32
std::string last_error_text() {
  char buffer[512] = {0};
  const DWORD code = GetLastError();
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     buffer, sizeof buffer, nullptr) == 0) {
    return "error " + std::to_string(code);
  }
  return one_line(buffer);
}
#endif

} // namespace

namespace {

#ifdef _WIN32
using module_handle = HMODULE;
void close_module(module_handle handle) { FreeLibrary(handle); }
#else
using module_handle = void *;
void close_module(module_handle handle) { dlclose(handle); }
#endif

// Loads the module and calls its ext_main; throws std::bad_alloc when there
// is no memory for the texts or the record of loaded paths.
int64_t load(const char *path, char *error, size_t error_size) {
  if (loaded_paths().contains(path)) {
    return OVRO_ERR_NONE;
  }
  const std::string name = path;
#ifdef _WIN32
  module_handle handle = LoadLibraryA(path);
  if (handle == nullptr) {
    return fail(error, error_size, "cannot load module " + name + ": " + last_error_text());
  }
  auto entry = reinterpret_cast<ovro_ext_main>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(handle, "ext_main")));
#else
  module_handle handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *reason = dlerror();
    return fail(error, error_size,
                "cannot load module " + name + ": " +
                    one_line(reason != nullptr ? reason : "unknown reason"));
  }
  auto entry = reinterpret_cast<ovro_ext_main>(dlsym(handle, "ext_main"));
#endif
  if (entry == nullptr) {
    close_module(handle);
    return fail(error, error_size, "module " + name + " has no ext_main");
  }
  try {
    loaded_paths().insert(name);
  } catch (...) {
    close_module(handle);
    throw;
  }
  entry(nullptr);
  return OVRO_ERR_NONE;
}

} // namespace

extern "C" {

OVRO_API int64_t ovro_module_load(const char *path, char *error, size_t error_size) {
  try {
    if (path == nullptr) {
      return fail(error, error_size, "cannot load module: no path given");
    }
    return load(path, error, error_size);
  } catch (...) {
    if (error != nullptr && error_size > 0) {
      std::snprintf(error, error_size, "cannot load module %s: out of memory",
                    path != nullptr ? path : "");
    }
    return OVRO_ERR_GENERIC;
  }
}

} // extern "C"
