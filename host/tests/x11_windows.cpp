#include "x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace vorlane::testing {
namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};

std::string utf8Name(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &raw) !=
      Success) {
    return {};
  }
  std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
  return raw && format == 8 ? std::string(reinterpret_cast<char*>(raw), count) : std::string();
}

// The viewable top-level window whose _NET_WM_NAME is `title`, or None.
Window findViewable(Display* display, const std::string& title, XWindowAttributes& attributes) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
  std::unique_ptr<Window, XFreeDeleter> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) {
      continue;
    }
    if (utf8Name(display, children[i]) == title) return children[i];
  }
  return None;
}

}  // namespace

std::optional<TopLevel> findTopLevel(const std::string& title) {
  std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  XWindowAttributes attributes{};
  const Window window = findViewable(display.get(), title, attributes);
  if (window == None) return std::nullopt;
  TopLevel found{.id = window, .width = attributes.width, .height = attributes.height};
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display.get(), window, &hints, &supplied) && (hints.flags & PMinSize)) {
    found.minWidth = hints.min_width;
    found.minHeight = hints.min_height;
  }
  return found;
}

CloseRequest requestClose(const std::string& title) {
  std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) return CloseRequest::noDisplay;
  XWindowAttributes attributes{};
  const Window window = findViewable(display.get(), title, attributes);
  if (window == None) return CloseRequest::noWindow;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display.get(), window, False, NoEventMask, &event);
  XSync(display.get(), False);
  return CloseRequest::sent;
}

}  // namespace vorlane::testing
