// An LD_PRELOAD library for the allocation sweep of ovro-host: it counts
// the allocations the program makes once its main has started (malloc,
// calloc, realloc and the aligned forms; libstdc++'s operator new takes its
// memory from malloc, so it is counted and failed too) and makes the one
// numbered SWEEP_FAIL_AT fail, as an exhausted heap would: null and ENOMEM.
// At exit it writes the count to the file named by SWEEP_COUNT_FILE.
// Allocations before main (the loader, static constructors) are neither
// counted nor failed: no program can report a failure there.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

bool armed = false;
long counted = 0;
long fail_at = 0;

// Counts the request and tells whether it is the one that fails.
bool refuse() {
  if (!armed) {
    return false;
  }
  ++counted;
  if (counted == fail_at) {
    errno = ENOMEM;
    return true;
  }
  return false;
}

void write_count() {
  const char *path = std::getenv("SWEEP_COUNT_FILE");
  if (path == nullptr) {
    return;
  }
  armed = false;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", counted);
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file >= 0) {
    if (length > 0 && write(file, text, static_cast<size_t>(length)) != length) {
      std::perror("failing_malloc: count file");
    }
    close(file);
  }
}

using main_function = int (*)(int, char **, char **);
using start_function = int (*)(main_function, int, char **, void (*)(), void (*)(), void (*)(),
                               void *);
main_function real_main = nullptr;

int counted_main(int argc, char **argv, char **envp) {
  const char *at = std::getenv("SWEEP_FAIL_AT");
  fail_at = at != nullptr ? std::strtol(at, nullptr, 10) : 0;
  std::atexit(write_count);
  armed = true;
  return real_main(argc, argv, envp);
}

} // namespace

extern "C" {

void *malloc(size_t size) noexcept { return refuse() ? nullptr : __libc_malloc(size); }

void *calloc(size_t count, size_t size) noexcept {
  return refuse() ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) noexcept {
  return refuse() ? nullptr : __libc_realloc(block, size);
}

void *memalign(size_t alignment, size_t size) noexcept {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void **block, size_t alignment, size_t size) noexcept {
  if (refuse()) {
    return ENOMEM;
  }
  void *taken = __libc_memalign(alignment, size);
  if (taken == nullptr) {
    return ENOMEM;
  }
  *block = taken;
  return 0;
}

// The C library calls main through this; the sweep starts counting there.
int __libc_start_main(main_function main, int argc, char **argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void *stack_end) {
  auto real_start = reinterpret_cast<start_function>(dlsym(RTLD_NEXT, "__libc_start_main"));
  real_main = main;
  return real_start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

} // extern "C"
