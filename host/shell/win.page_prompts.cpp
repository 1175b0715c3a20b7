// What the page asks of the user through the window: its alert, confirm and prompt, and the
// right-click menu, both drawn by us in the page's language rather than by the runtime.
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include "core/win.ui_thread.hpp"
#include "win.edit_menu.hpp"
#include "win.script_dialog.hpp"
#include "win.text.hpp"
#include "win.web_view.hpp"

namespace vorlane::shell {
namespace {

using wv2::ComPtr;

std::optional<ScriptDialogKind> kindOf(wv2::ScriptDialogKind kind) {
  switch (kind) {
    case wv2::kScriptDialogAlert:
      return ScriptDialogKind::alert;
    case wv2::kScriptDialogConfirm:
      return ScriptDialogKind::confirm;
    case wv2::kScriptDialogPrompt:
      return ScriptDialogKind::prompt;
    case wv2::kScriptDialogBeforeUnload:
      break;
  }
  return std::nullopt;
}

// The runtime's own names for the edit commands.
std::wstring_view commandName(EditAction action) {
  switch (action) {
    case EditAction::cut:
      return L"cut";
    case EditAction::copy:
      return L"copy";
    case EditAction::paste:
      return L"paste";
    case EditAction::selectAll:
      break;
  }
  return L"selectAll";
}

struct RuntimeCommand {
  INT32 id = 0;
  bool enabled = false;
};

std::optional<RuntimeCommand> findCommand(wv2::ICoreWebView2ContextMenuItemCollection* items,
                                          std::wstring_view name) {
  UINT32 count = 0;
  if (items == nullptr || FAILED(items->get_Count(&count))) return std::nullopt;
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<wv2::ICoreWebView2ContextMenuItem> item;
    wv2::TaskString itemName;
    if (FAILED(items->GetValueAtIndex(index, item.put())) || !item ||
        FAILED(item->get_Name(itemName.put())) || itemName.value() != name) {
      continue;
    }
    RuntimeCommand command;
    BOOL enabled = FALSE;
    if (FAILED(item->get_CommandId(&command.id))) return std::nullopt;
    command.enabled = SUCCEEDED(item->get_IsEnabled(&enabled)) && enabled;
    return command;
  }
  return std::nullopt;
}

}  // namespace

HRESULT WebView::onScriptDialog(wv2::ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  auto kind = wv2::kScriptDialogAlert;
  if (FAILED(args->get_Kind(&kind))) return S_OK;
  const auto ours = kindOf(kind);
  // The page asks no leave-page question; a document that does is let go.
  if (!ours) return args->Accept();
  // Before the page has given its button texts nothing is shown: the call answers as cancelled.
  if (!dialogLabels_) return S_OK;

  wv2::TaskString message;
  wv2::TaskString defaultText;
  args->get_Message(message.put());
  if (*ours == ScriptDialogKind::prompt) args->get_DefaultText(defaultText.put());
  auto layout = scriptDialogLayout(*ours, host_.identity.productName, toUtf8(message.value()),
                                   toUtf8(defaultText.value()), *dialogLabels_);
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return S_OK;

  // Shown once the event has returned: the page's script waits on the deferral meanwhile. A task
  // whose posting failed may still run later (the queue kept it); by then the call has been
  // answered as cancelled, and it must not show.
  auto held = ComPtr<wv2::ICoreWebView2ScriptDialogOpeningEventArgs>::retain(args);
  auto settled = std::make_shared<std::atomic<bool>>(false);
  const bool posted = win::postToUiThread(
      [owner = parent_, layout = std::move(layout), theme = theme_, kind = *ours, held, deferral, settled] {
        if (settled->exchange(true)) return;
        const auto entry = runScriptDialog(owner, layout, theme);
        const auto answer = scriptDialogAnswer(kind, entry.has_value(), entry.value_or(std::string()));
        if (entry) {
          if (answer.text) held->put_ResultText(toWide(*answer.text).c_str());
          held->Accept();
        }
        deferral->Complete();
      });
  if (!posted && !settled->exchange(true)) deferral->Complete();
  return S_OK;
}

HRESULT WebView::onContextMenu(wv2::ICoreWebView2ContextMenuRequestedEventArgs* args) {
  args->put_Handled(TRUE);  // never the runtime's own menu
  ComPtr<wv2::ICoreWebView2ContextMenuTarget> target;
  BOOL editable = FALSE;
  BOOL selection = FALSE;
  if (SUCCEEDED(args->get_ContextMenuTarget(target.put())) && target) {
    target->get_IsEditable(&editable);
    target->get_HasSelection(&selection);
  }
  ComPtr<wv2::ICoreWebView2ContextMenuItemCollection> items;
  args->get_MenuItems(items.put());
  std::vector<EditMenuEntry> entries;
  std::vector<INT32> commandIds;
  for (const EditAction action :
       editMenuActions(editable != FALSE, selection != FALSE, editLabels_.has_value())) {
    if (const auto command = findCommand(items.get(), commandName(action))) {
      entries.push_back({action, command->enabled});
      commandIds.push_back(command->id);
    }
  }
  if (entries.empty()) return S_OK;

  // The location is in the web view's pixels, from its top left corner.
  POINT screen{};
  args->get_Location(&screen);
  const RECT origin = bounds_.value_or(RECT{});
  screen.x += origin.left;
  screen.y += origin.top;
  ClientToScreen(parent_, &screen);
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return S_OK;

  auto held = ComPtr<wv2::ICoreWebView2ContextMenuRequestedEventArgs>::retain(args);
  auto settled = std::make_shared<std::atomic<bool>>(false);  // as for the dialogs above
  const bool posted = win::postToUiThread(
      [owner = parent_, screen, entries, commandIds, labels = *editLabels_, held, deferral, settled] {
        if (settled->exchange(true)) return;
        if (const auto chosen = runEditMenu(owner, screen, entries, labels)) {
          held->put_SelectedCommandId(commandIds[*chosen]);
        }
        deferral->Complete();
      });
  if (!posted && !settled->exchange(true)) deferral->Complete();
  return S_OK;
}

}  // namespace vorlane::shell
