/*
 * Runs a modal dialog with a message, an optional text field and one or two buttons, and returns
 * the text on acceptance or nothing otherwise. The dialog starts from a template without controls;
 * on WM_INITDIALOG, build measures the texts in the message font, creates the controls from top to
 * bottom and then sizes and places the frame. A DialogState on the caller's stack carries the
 * layout in and the entered text out, and owns the font. That works because the call returns only
 * once the dialog has ended.
 */
#include "win.script_dialog.hpp"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "win.text.hpp"
#include "win.window_theme.hpp"

namespace vorlane::shell {
namespace {

constexpr int kMessageId = 100;
constexpr int kEntryId = 101;

// Logical pixels, scaled by the dialog's DPI.
constexpr int kMargin = 18;
constexpr int kGap = 12;
constexpr int kMessageMinWidth = 280;
constexpr int kMessageMaxWidth = 440;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonPadding = 28;
constexpr int kButtonHeight = 30;
constexpr int kEntryHeight = 28;
constexpr int kLeastMessageHeight = 60;

// Used both for the template and for computing the frame's size, so the two cannot disagree.
// WS_VISIBLE is not needed: a modal dialog is shown after WM_INITDIALOG, when it already has its
// final size and place.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using FontPtr = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// A window's drawing context with `font` chosen into it, for measuring.
class MeasuringContext {
 public:
  // The members are initialised in the order they are declared, so dc_ must stay before previous_,
  // which uses it.
  MeasuringContext(HWND window, HFONT font)
      : window_(window), dc_(GetDC(window)), previous_(SelectObject(dc_, font)) {}
  ~MeasuringContext() {
    // The font must be out of the context before its owner deletes it, and the context is handed
    // back as it was found.
    SelectObject(dc_, previous_);
    ReleaseDC(window_, dc_);
  }
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;

  // The text on one line (`wrapWidth` 0) or wrapped at `wrapWidth` pixels.
  SIZE measure(const std::wstring& text, int wrapWidth) const {
    RECT box{0, 0, wrapWidth, 0};
    // DT_EDITCONTROL matches the SS_EDITCONTROL of the message control, so the text wraps when
    // drawn as it did when measured. DT_SINGLELINE ignores line breaks: a message of several short
    // lines is measured as one long one.
    const UINT flags =
        DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
    // A space stands in for empty text, so that an empty message still gets the height of one
    // line.
    DrawTextW(dc_, text.empty() ? L" " : text.c_str(), -1, &box, flags);
    return {box.right - box.left, box.bottom - box.top};
  }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ previous_;
};

struct DialogState {
  const ScriptDialogLayout* layout;
  WindowTheme theme;
  HWND owner;
  // Controls do not own a font set by WM_SETFONT, so it is kept here until the dialog is gone.
  FontPtr font;
  std::wstring entryText;
};

// An empty frame: the controls are made when it opens, sized for their texts and the DPI.
struct alignas(4) EmptyTemplate {
  DLGTEMPLATE head;
  WORD menu;
  WORD windowClass;
  WORD title;
};

FontPtr messageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) return nullptr;
  return FontPtr(CreateFontIndirectW(&metrics.lfMessageFont));
}

HWND addControl(HWND dialog, const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                int id, RECT box, HFONT font) {
  // For a child window the menu argument is its id, which WM_COMMAND and GetDlgItem use later.
  HWND control =
      CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                      box.right - box.left, box.bottom - box.top, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (control != nullptr && font != nullptr)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// The work area (the monitor less the task bar) of the monitor `owner` (or else `dialog`) is on.
RECT workArea(HWND dialog, HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// A scrolling read-only field shows line breaks only as CR LF.
std::wstring withCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Adds only a missing CR: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

// Centred on the owner (or its monitor), kept inside that monitor's work area.
void place(HWND dialog, HWND owner, SIZE client, UINT dpi) {
  RECT frame{0, 0, client.cx, client.cy};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT around = monitor.rcWork;
  // A minimised owner's rectangle lies off the screen, so the dialog is then centred in the work
  // area instead.
  if (owner != nullptr && !IsIconic(owner)) GetWindowRect(owner, &around);
  const RECT& area = monitor.rcWork;
  // An owner from 100 to 1100 and a dialog 476 wide give 100 + (1000 - 476) / 2 = 362. The inner
  // max keeps the upper bound from falling below the lower one, which std::clamp forbids; a dialog
  // too wide for the area starts at its left edge.
  const int x = std::clamp<int>(around.left + (around.right - around.left - width) / 2, area.left,
                                std::max<int>(area.left, area.right - width));
  const int y = std::clamp<int>(around.top + (around.bottom - around.top - height) / 2, area.top,
                                std::max<int>(area.top, area.bottom - height));
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void build(HWND dialog, DialogState& state) {
  const ScriptDialogLayout& layout = *state.layout;
  const UINT dpi = GetDpiForWindow(dialog);
  // At 144 DPI a margin of 18 becomes 27.
  const auto px = [dpi](int logical) { return MulDiv(logical, static_cast<int>(dpi), 96); };
  state.font = messageFont(dpi);
  // The stock font is only a fallback and stays out of state.font, since that would delete it.
  HFONT font = state.font ? state.font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SetWindowTextW(dialog, toWide(layout.title).c_str());
  applyTitleBarTheme(dialog, state.theme);

  const std::wstring message = toWide(layout.message);
  const std::wstring accept = literalLabel(layout.acceptLabel);
  const std::wstring cancel = layout.cancelLabel ? literalLabel(*layout.cancelLabel) : std::wstring();
  const MeasuringContext measuring(dialog, font);
  const int messageWidth =
      std::clamp<int>(measuring.measure(message, 0).cx, px(kMessageMinWidth), px(kMessageMaxWidth));
  const int messageHeight = measuring.measure(message, messageWidth).cy;
  const auto buttonWidth = [&](const std::wstring& label) {
    // At 96 DPI a label 70 wide gives 98, and one 40 wide gives the minimum of 88.
    return std::max<int>(px(kButtonMinWidth), measuring.measure(label, 0).cx + px(kButtonPadding));
  };
  const int acceptWidth = buttonWidth(accept);
  const int cancelWidth = layout.cancelLabel ? buttonWidth(cancel) : 0;
  const int buttonsWidth = acceptWidth + (layout.cancelLabel ? cancelWidth + px(kGap) / 2 : 0);

  // A message taller than the work area leaves for the rest scrolls in a read-only field; the field and the
  // buttons always show.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
  // Must add up the same heights as the layout below, or the buttons could leave the work area. At
  // 96 DPI that is the frame plus 36 + 18 + 30 = 84, or 124 with an entry field.
  const int others = (frame.bottom - frame.top) + px(kMargin) * 2 + px(kGap) * 3 / 2 + px(kButtonHeight) +
                     (layout.entry ? px(kGap) + px(kEntryHeight) : 0);
  const RECT area = workArea(dialog, state.owner);
  const int limit = messageAreaLimit(area.bottom - area.top, others, px(kLeastMessageHeight));
  const bool scrolls = messageHeight > limit;
  const int scrollBar = scrolls ? GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) : 0;
  // The scroll bar's width is added rather than taken from the text, which was wrapped at
  // messageWidth.
  const int contentWidth = std::max(messageWidth + scrollBar, buttonsWidth);

  int y = px(kMargin);
  const int left = px(kMargin);
  if (scrolls) {
    addControl(dialog, L"EDIT", withCrLf(message),
               WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, kMessageId,
               {left, y, left + contentWidth, y + limit}, font);
    y += limit;
  } else {
    addControl(dialog, L"STATIC", message, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, kMessageId,
               {left, y, left + contentWidth, y + messageHeight}, font);
    y += messageHeight;
  }
  HWND entry = nullptr;
  if (layout.entry) {
    y += px(kGap);
    entry = addControl(dialog, L"EDIT", toWide(*layout.entry), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                       kEntryId, {left, y, left + contentWidth, y + px(kEntryHeight)}, font);
    y += px(kEntryHeight);
  }
  y += px(kGap) * 3 / 2;
  // Right-aligned, never left of the margin because contentWidth is at least buttonsWidth. At 96
  // DPI with content 440 and two buttons of 88, cancel starts at 18 + 440 - 182 = 276 and accept
  // at 370, ending at 458.
  int x = left + contentWidth - buttonsWidth;
  if (layout.cancelLabel) {
    addControl(dialog, L"BUTTON", cancel, WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL,
               {x, y, x + cancelWidth, y + px(kButtonHeight)}, font);
    x += cancelWidth + px(kGap) / 2;
  }
  HWND acceptButton = addControl(dialog, L"BUTTON", accept, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK,
                                 {x, y, x + acceptWidth, y + px(kButtonHeight)}, font);
  y += px(kButtonHeight) + px(kMargin);

  place(dialog, state.owner, {contentWidth + 2 * px(kMargin), y}, dpi);
  // The template lists no buttons, so the dialog has to be told which one Enter chooses; the
  // button style alone only draws it as the default.
  SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
  if (entry != nullptr) {
    SetFocus(entry);
    // Selects the whole default text, so typing replaces it.
    SendMessageW(entry, EM_SETSEL, 0, -1);
  } else {
    SetFocus(acceptButton);
  }
}

INT_PTR CALLBACK onDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      build(dialog, *reinterpret_cast<DialogState*>(lParam));
      return FALSE;  // focus is set
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state != nullptr) {
        if (HWND entry = GetDlgItem(dialog, kEntryId); entry != nullptr) {
          // One unit more for the terminating null, then cut to what was copied: "abc" needs four
          // and keeps three. Read before EndDialog, while the field still exists.
          std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(entry)) + 1, L'\0');
          text.resize(
              static_cast<std::size_t>(GetWindowTextW(entry, text.data(), static_cast<int>(text.size()))));
          state->entryText = std::move(text);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the close box send IDCANCEL too, so a dialog without a cancel button can still
      // end as cancelled.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::string> runScriptDialog(HWND owner, const ScriptDialogLayout& layout, WindowTheme theme) {
  DialogState state{.layout = &layout, .theme = theme, .owner = owner, .font = nullptr, .entryText = {}};
  EmptyTemplate frame{};
  frame.head.style = kStyle;
  frame.head.dwExtendedStyle = kExStyle;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &frame.head, owner,
                                                 onDialogMessage, reinterpret_cast<LPARAM>(&state));
  // Also covers a dialog that could not be created, which callers therefore see as cancelled.
  // Acceptance without an entry field returns an empty string.
  if (result != IDOK) return std::nullopt;
  return toUtf8(state.entryText);
}

}  // namespace vorlane::shell
