// Hears the bells rung on a display, as XKB reports them to any client that asks: one line
// "bell" for each, after a line "ready" once it listens. For the window's end-to-end test.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

// Usage: x11_bells (on $DISPLAY); runs until killed.
int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_bells: no display\n");
    return 1;
  }
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "x11_bells: the display has no XKB\n");
    return 1;
  }
  XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == event && reinterpret_cast<XkbEvent*>(&e)->any.xkb_type == XkbBellNotify) {
      std::printf("bell\n");
      std::fflush(stdout);
    }
  }
}
