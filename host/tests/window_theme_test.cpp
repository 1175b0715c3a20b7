#include "core/window_theme.hpp"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(WindowTheme, TakesTheThreeChoicesAndNothingElse) {
  const std::pair<const char*, WindowTheme> known[] = {
      {"system", WindowTheme::system}, {"light", WindowTheme::light}, {"dark", WindowTheme::dark}};
  for (const auto& [name, theme] : known) {
    const auto result = windowThemeFrom(Json{{"theme", name}});
    ASSERT_TRUE(result.ok()) << name;
    EXPECT_EQ(result.value(), theme);
  }
  for (const Json& bad : {Json::object(), Json{{"theme", "Dark"}}, Json{{"theme", ""}}, Json{{"theme", 1}},
                          Json{{"scheme", "dark"}}, Json::array({"dark"}), Json("dark")}) {
    const auto result = windowThemeFrom(bad);
    ASSERT_FALSE(result.ok()) << bad.dump();
    EXPECT_EQ(result.error().kind, ErrorKind::invalid_argument);
  }
}

}  // namespace
}  // namespace vorlane
