/*
 * Creates the main window, hosts the web view in it and answers the page's window commands.
 * Messages arrive at onMessage(), which finds the object through the window's user data and passes
 * them to handle(). The web view's callbacks and a drag request only post private messages, so the
 * work they cause runs later from the message loop. WM_DESTROY releases the web view and ends the
 * loop; outcome() then reports from startFailure_ and userQuit_ how the run ended.
 */
#include "win.main_window.hpp"

#include <algorithm>
#include <string>

#include "core/app_data.hpp"
#include "win.no_runtime.hpp"
#include "win.shell_log.hpp"
#include "win.text.hpp"
#include "win.window_theme.hpp"

namespace vorlane::shell {
namespace {

constexpr wchar_t kClassName[] = L"VorlaneMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// The private messages start from WM_APP, the range Windows leaves to applications, so they do not
// collide with system messages.
constexpr UINT kStartMove = WM_APP + 20;
constexpr UINT kStartFailed = WM_APP + 21;
constexpr UINT kQuit = WM_APP + 22;
constexpr int kIconResource = 1;  // vorlane.rc

HICON loadIcon(HINSTANCE instance, int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

// Turns an inner size in logical pixels into the outer window size. At 144 dpi, 1360 × 860 becomes
// 2040 × 1290 before the frame is added. The adjusted rectangle can start at negative coordinates,
// hence the differences instead of right and bottom.
SIZE frameSizeFor(int width, int height, UINT dpi, DWORD style) {
  RECT frame{0, 0, MulDiv(width, static_cast<int>(dpi), 96), MulDiv(height, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

Result<std::unique_ptr<MainWindow>> MainWindow::open(const HostContext& host, const CommandTable& commands,
                                                     const RuntimeInstall& runtime) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &MainWindow::onMessage;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  windowClass.hIcon = loadIcon(instance, SM_CXICON);
  windowClass.hIconSm = loadIcon(instance, SM_CXSMICON);
  // A class that is already registered is accepted, so the window can be opened again in the same
  // process.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return makeError(ErrorKind::platform, "cannot register the window class");
  }

  // Must exist before the window does: CreateWindowExW sends WM_NCCREATE before it returns, and
  // that message stores the handle in this object.
  std::unique_ptr<MainWindow> main(new MainWindow(host, commands));
  // Hidden until it has its size for the monitor it opens on. No menu, and the window accepts
  // no dropped files (DragAcceptFiles is never called).
  const HWND window =
      CreateWindowExW(0, kClassName, toWide(host.window.title).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, main.get());
  if (window == nullptr) return makeError(ErrorKind::platform, "cannot create the main window");
  main->placeCentred();

  // Failures are answered from the window's own loop, never inside the runtime's callbacks.
  auto* self = main.get();
  main->web_ = WebView::start(window, runtime,
                              WebViewOptions{
                                  .host = &host,
                                  .commands = &commands,
                                  .windowCommands = &main->windowCommands_,
                                  .dataDir = appDataDir(host.identity.identifier) / L"WebView2",
                                  .devTools = false,
                              },
                              WebViewEvents{
                                  .startFailed =
                                      [self, window](const StartFailure& failure) {
                                        // The first failure is kept and posted; later ones are
                                        // ignored, so the user gets one explanation.
                                        if (self->startFailure_) return;
                                        self->startFailure_ = failure;
                                        PostMessageW(window, kStartFailed, 0, 0);
                                      },
                                  .quit = [window] { PostMessageW(window, kQuit, 0, 0); },
                              });
  // The size messages sent while the window was being placed found no web view yet, so it gets its
  // first bounds here.
  RECT client{};
  GetClientRect(window, &client);
  main->web_->resize(client);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  return main;
}

MainWindow::MainWindow(const HostContext& host, const CommandTable& commands)
    : host_(host), commands_(commands) {
  // The handlers capture `this`, and the window's user data holds the same pointer, so the object
  // must not change its address.
  windowCommands_.add("window_start_dragging", [this](const Json&, Reply reply) { reply(startDragging()); });
  windowCommands_.add("window_toggle_maximize",
                      [this](const Json&, Reply reply) { reply(toggleMaximize()); });
  windowCommands_.add("window_edit_menu_labels", [this](const Json& args, Reply reply) {
    auto labels = editMenuLabelsFrom(args);
    // Malformed arguments are answered with their error before anything is changed; the other
    // commands with arguments do the same.
    if (!labels) return reply(labels.error());
    if (web_) web_->setEditMenuLabels(std::move(labels.value()));
    reply(Json(nullptr));
  });
  windowCommands_.add("window_dialog_labels", [this](const Json& args, Reply reply) {
    auto labels = dialogLabelsFrom(args);
    if (!labels) return reply(labels.error());
    if (web_) web_->setDialogLabels(std::move(labels.value()));
    reply(Json(nullptr));
  });
  windowCommands_.add("window_theme", [this](const Json& args, Reply reply) {
    const auto theme = windowThemeFrom(args);
    if (!theme) return reply(theme.error());
    applyTitleBarTheme(window_, theme.value());
    if (web_) web_->setTheme(theme.value());
    reply(Json(nullptr));
  });
}

// Clearing the user data first sends the messages of the destruction to the default procedure
// instead of this half-destroyed object, so WM_DESTROY posts no quit from here. window_ is already
// null if the window was closed earlier.
MainWindow::~MainWindow() {
  web_.reset();
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

// The settings' inner size at the monitor's scale, centred in its work area, and never larger
// than that area (a small screen at a high scale cannot hold 1360 × 860 logical pixels).
void MainWindow::placeCentred() {
  const UINT dpi = GetDpiForWindow(window_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT area = monitor.rcWork;
  const SIZE wanted = frameSizeFor(host_.window.width, host_.window.height, dpi, kStyle);
  const SIZE least = frameSizeFor(host_.window.minWidth, host_.window.minHeight, dpi, kStyle);
  // The minimum size is applied last, so it wins even over the work area. With a smaller minimum,
  // a wanted width of 2040 in an area 1920 wide becomes 1920.
  const int width = std::max<int>(least.cx, std::min<int>(wanted.cx, area.right - area.left));
  const int height = std::max<int>(least.cy, std::min<int>(wanted.cy, area.bottom - area.top));
  // A window larger than the area would get a negative offset; max() keeps its corner at the
  // area's corner, so the title bar stays on screen.
  const int x = area.left + std::max(0, static_cast<int>(area.right - area.left - width) / 2);
  const int y = area.top + std::max(0, static_cast<int>(area.bottom - area.top - height) / 2);
  SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK MainWindow::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent before this one find no user data and take the default path. WM_NCCREATE itself
  // still goes on to handle() and from there to DefWindowProcW, whose result lets the creation
  // continue.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Worked out anew each time, because the scale changes when the window moves to another
    // monitor.
    case WM_GETMINMAXINFO: {
      const SIZE least =
          frameSizeFor(host_.window.minWidth, host_.window.minHeight, GetDpiForWindow(window_), kStyle);
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // Windows suggests a rectangle fitted to the new scale; taking it keeps the window's
      // apparent size and its place under the pointer.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MOVE:
    case WM_MOVING:
      if (web_) web_->parentMoved();
      return message == WM_MOVING ? TRUE : 0;
    case kStartFailed:
      explainFailure();
      return 0;
    case kQuit:
      // Set before DestroyWindow, which sends WM_DESTROY before it returns. An ordinary close
      // leaves it unset, and outcome() then reports success.
      userQuit_ = true;
      DestroyWindow(window_);
      return 0;
    case WM_SIZE:
      if (web_) {
        RECT client{};
        GetClientRect(window_, &client);
        web_->resize(client);
      }
      return 0;
    case WM_SETFOCUS:
      // Back from another window or one of our dialogs: typing goes on in the page.
      if (web_) web_->focus();
      return 0;
    case kStartMove:
      // The system's own move loop, as a press on the title bar would start it.
      ReleaseCapture();
      SendMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
      return 0;
    case WM_DESTROY:
      // The web view goes while its parent window still exists. With window_ set to null, the
      // destructor does not destroy the window a second time.
      web_.reset();
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

// The start failed: say so on the window (its page never came), then end with an error.
void MainWindow::explainFailure() {
  // startFailure_ is set before kStartFailed is posted, so it can be read here. Destroying the
  // window afterwards ends the message loop.
  const auto labels = web_ ? web_->dialogLabels() : std::nullopt;
  explainStartFailure(window_, *startFailure_, labels, log::file(), commands_);
  DestroyWindow(window_);
}

Result<Unit> MainWindow::outcome() const {
  // A failed start takes precedence over a quit, as it names the step and the code.
  if (startFailure_) {
    return makeError(ErrorKind::platform,
                     "the page could not start: " + std::string(stepName(startFailure_->step)) + " failed (" +
                         hresultText(startFailure_->code) + ")");
  }
  if (userQuit_) return makeError(ErrorKind::platform, "the page kept failing and the user quit");
  return Unit{};
}

Result<Json> MainWindow::startDragging() {
  // After the page's call has been answered: the move loop holds this thread until the button is up.
  if (!(GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000)) {
    return makeError(ErrorKind::platform, "no pointer press to move the window with");
  }
  PostMessageW(window_, kStartMove, 0, 0);
  return Json(nullptr);
}

Result<Json> MainWindow::toggleMaximize() {
  // ShowWindow returns whether the window was visible before, not whether the call worked, so
  // there is no result to check.
  ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
  return Json(nullptr);
}

}  // namespace vorlane::shell
