/*
 * Gives the main window's size, texts and behaviour as plain default values.
 */
#pragma once

#include <string_view>

namespace vorlane {

// The one main window, in logical pixels.
struct WindowSettings {
  // The same text that PermissionSet::forMainWindow() grants; a call checked under another label
  // is refused.
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "Vorlane · 沃岚";
  int width = 1360;
  int height = 860;
  int minWidth = 760;
  int minHeight = 620;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorated = true;
  bool shadow = true;
  bool visible = true;
  bool focused = true;
  bool fullscreen = false;
  bool maximized = false;
  bool alwaysOnTop = false;
  bool skipTaskbar = false;
  bool fileDropToPage = false;
};

}  // namespace vorlane
