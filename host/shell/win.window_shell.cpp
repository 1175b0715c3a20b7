// The main window on Win32. The web view inside it comes with WebView2; until then the window
// opens with its settings and runs the message loop that also runs the UI thread's tasks.
#include <windows.h>

#include "core/win.ui_thread.hpp"
#include "core/window_shell.hpp"

namespace vorlane {
namespace {

constexpr wchar_t kClassName[] = L"VorlaneMainWindow";

struct MinimumSize {
  int width;
  int height;
};

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      const auto* minimum = reinterpret_cast<const MinimumSize*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (minimum != nullptr) {
        const UINT dpi = GetDpiForWindow(window);
        RECT frame{0, 0, MulDiv(minimum->width, static_cast<int>(dpi), 96),
                   MulDiv(minimum->height, static_cast<int>(dpi), 96)};
        AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

std::wstring wideTitle(std::string_view title) {
  const int size = static_cast<int>(title.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, title.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, title.data(), size, out.data(), length);
  return out;
}

}  // namespace

struct WindowShell::Impl {
  HINSTANCE instance = nullptr;
};

WindowShell::WindowShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowShell::~WindowShell() = default;

Result<std::shared_ptr<WindowShell>> WindowShell::create() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (auto attached = win::attachUiThread(); !attached) return attached.error();
  auto impl = std::make_unique<Impl>();
  impl->instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &onMessage;
  windowClass.hInstance = impl->instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0)
    return makeError(ErrorKind::platform, "cannot register the window class");
  return std::make_shared<WindowShell>(std::move(impl));
}

Result<Unit> WindowShell::run(const HostContext& context, const CommandTable&) {
  MinimumSize minimum{context.window.minWidth, context.window.minHeight};
  const UINT dpi = GetDpiForSystem();
  RECT frame{0, 0, MulDiv(context.window.width, static_cast<int>(dpi), 96),
             MulDiv(context.window.height, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  HWND window = CreateWindowExW(0, kClassName, wideTitle(context.window.title).c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, impl_->instance, nullptr);
  if (window == nullptr) return makeError(ErrorKind::platform, "cannot create the main window");
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&minimum));
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return Unit{};
}

}  // namespace vorlane
