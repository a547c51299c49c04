// Internal header, not installed: the SDL functions the window calls, taken from SDL's library
// when the first window opens instead of being linked, so that a program that runs in the
// terminal never loads SDL and the forty-odd libraries behind it (some 5 MB of memory).
//
// Failure: LoadSdl says which library or function cannot be had.
#pragma once

#include <SDL.h>

#include <string>

#include "result.h"

struct SDL_SysWMinfo;

namespace titscr {

// The functions, each as SDL_<name>.
#define TITSCR_SDL_FUNCTIONS(X) \
  X(AddEventWatch)              \
  X(ConvertPixels)              \
  X(CreateWindow)               \
  X(DelEventWatch)              \
  X(DestroyWindow)              \
  X(GetCurrentVideoDriver)      \
  X(GetDisplayUsableBounds)     \
  X(GetError)                   \
  X(GetWindowID)                \
  X(GetWindowSurface)           \
  X(GetWindowWMInfo)            \
  X(Init)                       \
  X(LockSurface)                \
  X(PeepEvents)                 \
  X(PumpEvents)                 \
  X(PushEvent)                  \
  X(Quit)                       \
  X(RegisterEvents)             \
  X(SetClipboardText)           \
  X(SetHint)                    \
  X(SetWindowFullscreen)        \
  X(SetWindowMinimumSize)       \
  X(StartTextInput)             \
  X(StopTextInput)              \
  X(UnlockSurface)              \
  X(UpdateWindowSurface)        \
  X(UpdateWindowSurfaceRects)   \
  X(WaitEventTimeout)

// SDL_syswm.h brings Xlib's macros along; its one function is declared here instead.
extern "C" SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

struct SdlApi {
#define TITSCR_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
  TITSCR_SDL_FUNCTIONS(TITSCR_SDL_POINTER)
#undef TITSCR_SDL_POINTER
};

// Loads SDL's library and its functions the first time, or says what is missing.
Outcome LoadSdl();
// The functions; only after LoadSdl succeeded.
const SdlApi& Sdl();

}  // namespace titscr
