/*
 * Finds, inspects and drives windows on an X display for tests. Each public function opens its own
 * connection and closes it on return, so nothing but the process-wide error handler carries over
 * between calls. Lookups by title go through one search over the direct children of the root
 * window, which also hands back the match's attributes. Synthetic keyboard and pointer input needs
 * the XTEST extension, and its absence is reported like a missing display. Functions that send
 * something end with XSync, so the server has processed the requests before they return.
 */
#include "x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace vorlane::testing {
namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroy {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};

// Returns an empty string when the property is missing or has another type, since Xlib then
// reports a format other than 8 or a count of 0. The length 1024 is in 32-bit units, so at most
// 4096 bytes of a title are read.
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
  // XQueryTree lists children from bottom to top, so of several windows with the same title the
  // lowest in the stack wins.
  for (unsigned int i = 0; i < count; ++i) {
    // Each candidate overwrites attributes, so they describe the returned window only on a match;
    // after None they are leftovers.
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) {
      continue;
    }
    if (utf8Name(display, children[i]) == title) return children[i];
  }
  return None;
}

bool hasState(Display* display, Window window, const char* state) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
  if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &raw) != Success) {
    return false;
  }
  std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
  const Atom wanted = XInternAtom(display, state, False);
  // Xlib hands format 32 data over as an array of long, even where long has 64 bits, so the items
  // can be read as Atom directly.
  const auto* atoms = reinterpret_cast<const Atom*>(raw);
  for (unsigned long i = 0; raw && format == 32 && i < count; ++i) {
    if (atoms[i] == wanted) return true;
  }
  return false;
}

// Windows come and go while they are looked at; a vanished one is no reason to stop.
int ignoreErrors(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

std::unique_ptr<Display, DisplayClose> openDisplay() {
  // Xlib's default handler ends the process on a protocol error. With this one, a failed request
  // shows up only in the return value of the call that made it.
  XSetErrorHandler(ignoreErrors);
  return std::unique_ptr<Display, DisplayClose>(XOpenDisplay(nullptr));
}

std::unique_ptr<Display, DisplayClose> openWithXTest() {
  auto display = openDisplay();
  int event = 0, error = 0, major = 0, minor = 0;
  // Dropping the connection here lets callers test one null pointer for both no display and no
  // XTEST.
  if (display && !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) display.reset();
  return display;
}

}  // namespace

std::optional<TopLevel> findTopLevel(const std::string& title) {
  auto display = openDisplay();
  if (!display) return std::nullopt;
  XWindowAttributes attributes{};
  const Window window = findViewable(display.get(), title, attributes);
  if (window == None) return std::nullopt;
  TopLevel found{.id = window, .width = attributes.width, .height = attributes.height};
  Window child = None;
  // Translates the window's inner origin, so a border is left out: with the outer corner at x =
  // 100 and a border of 2, found.x becomes 102.
  XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &found.x, &found.y,
                        &child);
  Window owner = None;
  if (XGetTransientForHint(display.get(), window, &owner)) found.transientFor = owner;
  found.modal = hasState(display.get(), window, "_NET_WM_STATE_MODAL");
  XSizeHints hints{};
  long supplied = 0;
  // The minimum counts only if the window set PMinSize; otherwise both fields stay 0.
  if (XGetWMNormalHints(display.get(), window, &hints, &supplied) && (hints.flags & PMinSize)) {
    found.minWidth = hints.min_width;
    found.minHeight = hints.min_height;
  }
  return found;
}

CloseRequest requestClose(const std::string& title) {
  auto display = openDisplay();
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
  // With an empty event mask the event goes to the client that created the window. That client
  // decides what to do, so the result sent does not mean the window has closed.
  XSendEvent(display.get(), window, False, NoEventMask, &event);
  XSync(display.get(), False);
  return CloseRequest::sent;
}

bool pressKey(const std::string& title, const std::string& keysym) {
  auto display = openWithXTest();
  if (!display) return false;
  const KeySym sym = XStringToKeysym(keysym.c_str());
  // The key is resolved before the focus is touched, so an unknown name or a keysym on no key
  // returns false without side effects. Keycode 0 is never a real key.
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), sym);
  if (code == 0) return false;
  // The search would take an empty title as a match for a window without a name, so that case
  // skips it.
  if (!title.empty()) {
    XWindowAttributes attributes{};
    const Window window = findViewable(display.get(), title, attributes);
    if (window == None) return false;
    XRaiseWindow(display.get(), window);
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    XSync(display.get(), False);
  }
  XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
  XSync(display.get(), False);
  return true;
}

bool pointTo(int x, int y) {
  auto display = openWithXTest();
  if (!display) return false;
  XTestFakeMotionEvent(display.get(), -1, x, y, CurrentTime);
  XSync(display.get(), False);
  return true;
}

bool clickAt(int x, int y) {
  auto display = openWithXTest();
  if (!display) return false;
  // The button events carry no position and act where the pointer is, so the motion must come
  // first. Screen -1 means the one the pointer is on.
  XTestFakeMotionEvent(display.get(), -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display.get(), Button1, True, CurrentTime);
  XTestFakeButtonEvent(display.get(), Button1, False, CurrentTime);
  XSync(display.get(), False);
  return true;
}

std::vector<ScreenRect> shownPopups() {
  auto display = openDisplay();
  std::vector<ScreenRect> found;
  if (!display) return found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
    return found;
  std::unique_ptr<Window, XFreeDeleter> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // Both limits are strict: 9 × 9 is kept, 8 × 200 is not. As children of the root, these
    // windows already have screen coordinates.
    if (XGetWindowAttributes(display.get(), children[i], &attributes) && attributes.map_state == IsViewable &&
        attributes.override_redirect && attributes.width > 8 && attributes.height > 8) {
      found.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
    }
  }
  return found;
}

std::optional<double> meanLuminance(const ScreenRect& area) {
  auto display = openDisplay();
  // XGetImage takes unsigned sizes, so a negative one would turn huge, and an empty area would
  // divide by zero below.
  if (!display || area.width <= 0 || area.height <= 0) return std::nullopt;
  std::unique_ptr<XImage, ImageDestroy> image(XGetImage(display.get(), DefaultRootWindow(display.get()),
                                                        area.x, area.y, area.width, area.height, AllPlanes,
                                                        ZPixmap));
  // XGetImage yields null if the area reaches beyond the screen, for example.
  if (!image) return std::nullopt;
  double sum = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      // Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The weights add up to
      // 1, so white gives 255 and pure red 0.2126 * 255, about 54.2. Channel values are used as
      // stored, without undoing gamma.
      sum += 0.2126 * ((pixel >> 16) & 0xff) + 0.7152 * ((pixel >> 8) & 0xff) + 0.0722 * (pixel & 0xff);
    }
  }
  return sum / (static_cast<double>(area.width) * area.height);
}

}  // namespace vorlane::testing
