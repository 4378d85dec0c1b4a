// The layout of the host's registry of open files, shared by the host side that owns it and by
// the library, which finds it through the environment variable
// "VEXO::TFileUtils::AutoCloseSection" (its address written as by "%p"). Both sides must be
// built with the same compiler and runtime.
#pragma once

#include <cstdio>
#include <unordered_set>
#include <vector>

struct OpenFileRegistry {
  // Nested sections of registered streams; the last one is the innermost (current) section.
  std::vector<std::unordered_set<std::FILE*>> sections;
  // Addresses of the variables in which client libraries keep the registry's address, so that
  // the host can clear them when the registry goes.
  std::vector<OpenFileRegistry**> clients;
};
