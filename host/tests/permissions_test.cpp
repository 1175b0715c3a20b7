#include "core/permissions.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "core/scope.hpp"

namespace vorlane {
namespace {

constexpr const char* kOrigin = "https://127.0.0.1:43117";

struct PermissionCase {
  const char* window;
  const char* command;
  const char* args;
  bool allowed;
  const char* refusal;  // a part of the error text
};

// Readable case names in test output instead of raw bytes.
void PrintTo(const PermissionCase& c, std::ostream* os) {
  *os << c.window << " " << c.command << " " << c.args;
}

class PermissionSetTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionSetTest, AllowsOnlyTheGrantedCalls) {
  const auto& c = GetParam();
  const auto permissions = PermissionSet::forMainWindow(kOrigin);
  auto result = permissions.check(c.window, c.command, Json::parse(c.args));
  ASSERT_EQ(result.ok(), c.allowed) << c.command << " " << c.args;
  if (!c.allowed) {
    EXPECT_EQ(result.error().kind, ErrorKind::refused);
    EXPECT_NE(result.error().message.find(c.refusal), std::string::npos) << result.error().message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PermissionSetTest,
    ::testing::Values(
        PermissionCase{"main", "save_auth_session", R"({"sessionJson":"{}"})", true, ""},
        PermissionCase{"main", "load_auth_session", "{}", true, ""},
        PermissionCase{"main", "clear_auth_session", "{}", true, ""},
        PermissionCase{"main", "http_fetch",
                       R"({"method":"GET","url":"https://127.0.0.1:43117/v1/area/list","headers":[]})", true,
                       ""},
        PermissionCase{"main", "http_fetch_send", R"({"rid":1})", true, ""},
        PermissionCase{"main", "http_fetch_read_body", R"({"rid":2})", true, ""},
        PermissionCase{"main", "http_fetch_cancel", R"({"rid":1})", true, ""},
        PermissionCase{"main", "http_fetch_cancel_body", R"({"rid":2})", true, ""},
        PermissionCase{"main", "opener_open_url", R"({"url":"https://vorlane.example/doc"})", true, ""},
        PermissionCase{"main", "opener_open_url", R"({"url":"http://vorlane.example/"})", true, ""},
        PermissionCase{"main", "opener_open_url", R"({"url":"mailto:help@vorlane.example"})", true, ""},
        PermissionCase{"main", "opener_open_url", R"({"url":"TEL:+8643312345678"})", true, ""},
        PermissionCase{"main", "opener_reveal_item", R"({"path":"/tmp"})", true, ""},
        PermissionCase{"main", "clipboard_write_text", R"({"text":"https://vorlane.example/i/1"})", true, ""},
        PermissionCase{"main", "window_start_dragging", "{}", true, ""},
        PermissionCase{"main", "window_toggle_maximize", "{}", true, ""},
        PermissionCase{"main", "window_edit_menu_labels", "{}", true, ""},
        PermissionCase{"main", "window_dialog_labels", R"({"accept":"确认","cancel":"取消"})", true, ""},
        PermissionCase{"main", "window_theme", R"({"theme":"dark"})", true, ""},
        // Forwarding outside the service origin.
        PermissionCase{"main", "http_fetch", R"({"method":"GET","url":"https://evil.example/v1"})", false,
                       "url not allowed on the configured scope"},
        PermissionCase{"main", "http_fetch", R"({"method":"GET","url":"http://127.0.0.1:43117/v1"})", false,
                       "url not allowed on the configured scope"},
        PermissionCase{"main", "http_fetch", R"({"method":"GET","url":"https://127.0.0.1:8443/v1"})", false,
                       "url not allowed on the configured scope"},
        PermissionCase{"main", "http_fetch", R"({"method":"GET","url":"https://u:p@127.0.0.1:43117/v1"})",
                       false, "url not allowed on the configured scope"},
        PermissionCase{"main", "http_fetch",
                       R"({"method":"GET","url":"https://127.0.0.1:43117.evil.example/"})", false,
                       "url not allowed on the configured scope"},
        PermissionCase{"main", "http_fetch", R"({"method":"GET","url":"file:///etc/passwd"})", false,
                       "url not allowed on the configured scope"},
        // Link opening outside the four schemes.
        PermissionCase{"main", "opener_open_url", R"({"url":"file:///etc/passwd"})", false, "scheme"},
        PermissionCase{"main", "opener_open_url", R"j({"url":"javascript:alert(1)"})j", false, "scheme"},
        PermissionCase{"main", "opener_open_url", R"({"url":"vorlane://app/index.html"})", false, "scheme"},
        PermissionCase{"main", "opener_open_url", R"({"url":"no scheme"})", false, "scheme"},
        // Clipboard: write text only.
        PermissionCase{"main", "clipboard_read_text", "{}", false, "not allowed"},
        PermissionCase{"main", "clipboard_write_html", R"({"html":"<b>x</b>"})", false, "not allowed"},
        PermissionCase{"main", "clipboard_write_image", R"({"image":[]})", false, "not allowed"},
        // Anything else, and any other window.
        PermissionCase{"main", "window_close", "{}", false, "not allowed"},
        PermissionCase{"main", "shell_execute", R"({"program":"sh"})", false, "not allowed"},
        PermissionCase{"main", "", "{}", false, "not allowed"},
        PermissionCase{"second", "load_auth_session", "{}", false, "second"}));

}  // namespace
}  // namespace vorlane
