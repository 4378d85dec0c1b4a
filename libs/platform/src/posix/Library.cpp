// Dynamic libraries through the dynamic loader, and texts for system errors.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "src/posix/Posix.h"

namespace platform {
namespace {
thread_local std::string loaderError;
}  // namespace

void posix::SetLoaderError(std::string text) {
  loaderError = std::move(text);
}
void posix::ClearLoaderError() {
  loaderError.clear();
}

std::unique_ptr<Library> Library::Open(std::string_view path) {
  if (path.empty()) return nullptr;
  void* handle = dlopen(posix::NativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = dlerror();
    posix::SetLoaderError(text ? text : "The library cannot be loaded");
    return nullptr;
  }
  posix::ClearLoaderError();
  return std::unique_ptr<Library>(new Library(handle));
}

Library::~Library() {
  if (!keep_) dlclose(handle_);
}

void* Library::Symbol(const char* name) const {
  return name ? dlsym(handle_, name) : nullptr;
}

// Exports by ordinal are a feature of Windows modules only.
void* Library::Ordinal(unsigned /*ordinal*/) const {
  return nullptr;
}

std::string LastSystemErrorText() {
  if (!loaderError.empty()) return loaderError;
  return std::strerror(errno);
}

}  // namespace platform
