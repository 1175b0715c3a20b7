#include "core/window_theme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// Each step: a call (a theme), or the scheduled apply (nullopt); what it asks of the toolkit.
TEST(WindowTheme, CallsAreMergedAndTheShownThemeAsksForNothing) {
  using enum WindowTheme;
  struct Step {
    std::optional<WindowTheme> call;  // none: the scheduled apply runs
    bool schedules = false;           // for a call
    std::optional<WindowTheme> applied = std::nullopt;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the toolkit starts at system", {{system, false}}},
      {"one change", {{dark, true}, {std::nullopt, false, dark}, {dark, false}}},
      {"changes before the apply: the last counts",
       {{dark, true}, {light, false}, {system, false}, {light, false}, {std::nullopt, false, light}}},
      {"back to the shown one before the apply: nothing",
       {{dark, true}, {system, false}, {std::nullopt, false, std::nullopt}, {system, false}}},
      {"a later change schedules again",
       {{dark, true}, {std::nullopt, false, dark}, {light, true}, {std::nullopt, false, light}}},
      {"an apply with nothing waiting", {{std::nullopt, false, std::nullopt}, {dark, true}}},
  };
  for (const auto& c : cases) {
    ThemeRequests requests;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const auto& step = c.steps[i];
      if (step.call) {
        EXPECT_EQ(requests.request(*step.call), step.schedules) << c.name << ", step " << i;
      } else {
        EXPECT_EQ(requests.take(), step.applied) << c.name << ", step " << i;
      }
    }
  }
}

}  // namespace
}  // namespace vorlane
