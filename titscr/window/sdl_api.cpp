// SDL's functions, from its library at run time.
#include "sdl_api.h"

#include <dlfcn.h>

namespace titscr {
namespace {

// The names SDL 2's library goes by: its soname, as the system's loader finds it.
#if defined(__APPLE__)
constexpr const char* kSdlLibraries[] = {"libSDL2-2.0.0.dylib",
                                         "/opt/homebrew/lib/libSDL2-2.0.0.dylib",
                                         "/usr/local/lib/libSDL2-2.0.0.dylib"};
#else
constexpr const char* kSdlLibraries[] = {"libSDL2-2.0.so.0"};
#endif

SdlApi api;
bool loaded = false;

}  // namespace

Outcome LoadSdl() {
  if (loaded) return Outcome::Ok();
  void* lib = nullptr;
  std::string why;
  for (const char* name : kSdlLibraries) {
    // Kept for the program's life: SDL's threads and handlers may outlive a window.
    if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (why.empty()) why = dlerror();
  }
  if (!lib) return Failure{"the window needs SDL 2's library: " + why};
  SdlApi found;
  std::string missing;
#define TITSCR_SDL_FIND(name)                                                    \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(lib, "SDL_" #name)); \
  if (!found.name && missing.empty()) missing = "SDL_" #name;
  TITSCR_SDL_FUNCTIONS(TITSCR_SDL_FIND)
#undef TITSCR_SDL_FIND
  if (!missing.empty())
    return Failure{"the window needs a newer SDL 2: its library has no " + missing};
  api = found;
  loaded = true;
  return Outcome::Ok();
}

const SdlApi& Sdl() {
  return api;
}

}  // namespace titscr
