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

extern "C" {

OVRO_API int64_t ovro_module_load(const char *path, char *error, size_t error_size) {
  if (path == nullptr) {
    return fail(error, error_size, "cannot load module: no path given");
  }
  if (loaded_paths().contains(path)) {
    return OVRO_ERR_NONE;
  }
  const std::string name = path;
#ifdef _WIN32
  HMODULE handle = LoadLibraryA(path);
  if (handle == nullptr) {
    return fail(error, error_size, "cannot load module " + name + ": " + last_error_text());
  }
  auto entry = reinterpret_cast<ovro_ext_main>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(handle, "ext_main")));
  if (entry == nullptr) {
    FreeLibrary(handle);
    return fail(error, error_size, "module " + name + " has no ext_main");
  }
#else
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *reason = dlerror();
    return fail(error, error_size,
                "cannot load module " + name + ": " +
                    one_line(reason != nullptr ? reason : "unknown reason"));
  }
  auto entry = reinterpret_cast<ovro_ext_main>(dlsym(handle, "ext_main"));
  if (entry == nullptr) {
    dlclose(handle);
    return fail(error, error_size, "module " + name + " has no ext_main");
  }
#endif
  loaded_paths().insert(name);
  entry(nullptr);
  return OVRO_ERR_NONE;
}

} // extern "C"
