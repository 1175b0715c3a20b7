#pragma once
// The test runtime's side door: what the shell asked of it, and the page's side played on demand.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace vorlane::testing {

struct FakeResponse {
  bool answered = false;
  int status = 0;
  std::wstring reason;
  std::wstring headers;
  std::string body;
};

// A resource request of the page's with a method, a body and an Origin header (none when empty).
struct FakeResourceRequest {
  std::wstring method = L"GET";
  std::string body;
  std::wstring origin;
  // The response's body is read up to this many bytes, then let go of (the page went away).
  std::size_t readUpTo = std::string::npos;
};

struct FakeRuntimeLog {
  std::wstring userDataFolder;
  std::wstring targetVersion;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> posted;
  std::map<std::string, BOOL> settings;
  bool visible = false;
  int focusMoves = 0;  // the shell handing the keyboard to the page
  RECT bounds{};
  std::vector<int> runtimeTypes;  // one per environment creation asked for: 0 installed, 1 fixed version
  int controllersClosed = 0;
  int positionNotices = 0;  // the window telling the runtime it has moved
  int probes = 0;           // scripts run in the page by the shell
  int probesAnswered = 0;
};

// The steps at which the test runtime fails when VORLANE_FAKE_FAIL names them (a comma-separated
// list; "-once" after a step fails only its first time), and the error each returns.
inline constexpr HRESULT kFakeEnvironmentCallError = static_cast<HRESULT>(0x80070002);  // "environment-call"
inline constexpr HRESULT kFakeEnvironmentError = static_cast<HRESULT>(0x80004005);      // "environment"
inline constexpr HRESULT kFakeControllerError = static_cast<HRESULT>(0x80070490);       // "controller"
inline constexpr HRESULT kFakeNavigationError = static_cast<HRESULT>(0x80070057);       // "navigation"

// What the shell answered to one page dialog or right-click. `completed` holds once the answer
// is final: when the handler returned without a deferral, or when it completed the deferral.
struct FakeDialogAnswer {
  bool completed = false;
  bool accepted = false;
  bool resultTextSet = false;
  std::wstring resultText;
};

struct FakeMenuAnswer {
  bool completed = false;
  bool handled = false;
  int selectedCommandId = -1;
};

// One item of the runtime's own right-click menu.
struct FakeMenuItem {
  std::wstring name;
  int commandId;
  bool enabled;
};

class FakeRuntimeControl {
 public:
  [[nodiscard]] virtual const FakeRuntimeLog& log() const = 0;
  // A request of the page's for `uri`, through the resource handlers whose filter matches it.
  virtual FakeResponse request(const std::wstring& uri) = 0;
  // The page's document at `source` posts `message` on the web message channel.
  virtual void postFromPage(const std::wstring& source, const std::wstring& message) = 0;
  // The same with `details`; an answer the shell defers is waited for.
  virtual FakeResponse requestWith(const std::wstring& uri, const FakeResourceRequest& details) = 0;
  // The page navigates to `uri`; false when the shell cancelled it.
  virtual bool navigate(const std::wstring& uri) = 0;
  // The page asks for a new window at `uri`; true when the shell handled it.
  virtual bool openWindow(const std::wstring& uri) = 0;
  // The page calls alert (0), confirm (1), prompt (2) or asks before leaving (3).
  virtual const FakeDialogAnswer* openScriptDialog(int kind, const std::wstring& message,
                                                   const std::wstring& defaultText) = 0;
  // A right-click at `location` in the view, where the runtime would show `items`.
  virtual const FakeMenuAnswer* openContextMenu(bool editable, bool hasSelection, POINT location,
                                                const std::vector<FakeMenuItem>& items) = 0;
  // One of the runtime's processes fails (a COREWEBVIEW2_PROCESS_FAILED_KIND).
  virtual void failProcess(int kind) = 0;
  // While hung, the page answers no script the shell runs in it.
  virtual void setPageHung(bool hung) = 0;

 protected:
  ~FakeRuntimeControl() = default;
};

using FakeRuntimeEntry = FakeRuntimeControl* (*)();
inline constexpr char kFakeRuntimeEntry[] = "vorlaneFakeRuntime";

}  // namespace vorlane::testing
