#include "core/script_dialog.hpp"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using enum ScriptDialogKind;

const DialogLabels kKorean{.accept = "확인", .cancel = "취소"};

TEST(ScriptDialog, LabelsAreTwoTexts) {
  const auto labels = dialogLabelsFrom(Json{{"accept", "确认"}, {"cancel", "取消"}, {"extra", 1}});
  ASSERT_TRUE(labels.ok());
  EXPECT_EQ(labels.value().accept, "确认");
  EXPECT_EQ(labels.value().cancel, "取消");
  const std::pair<Json, const char*> refused[] = {
      {Json::object(), "accept"},
      {Json{{"accept", "确认"}}, "cancel"},
      {Json{{"accept", "确认"}, {"cancel", ""}}, "cancel"},
      {Json{{"accept", " \t"}, {"cancel", "取消"}}, "accept"},
      {Json{{"accept", 1}, {"cancel", "取消"}}, "accept"},
      {Json{{"accept", nullptr}, {"cancel", "取消"}}, "accept"},
      {Json::array({"确认", "取消"}), "accept"},
      {Json("确认"), "accept"},
  };
  for (const auto& [args, field] : refused) {
    const auto result = dialogLabelsFrom(args);
    ASSERT_FALSE(result.ok()) << args.dump();
    EXPECT_EQ(result.error().kind, ErrorKind::invalid_argument);
    EXPECT_NE(result.error().message.find(std::string("`") + field + "`"), std::string::npos)
        << result.error().message;
  }
}

TEST(ScriptDialog, EachKindShowsItsButtonsAndOnlyThePromptAField) {
  struct Case {
    ScriptDialogKind kind;
    std::optional<std::string> entry;
    std::optional<std::string> cancel;
  };
  const Case cases[] = {
      {alert, std::nullopt, std::nullopt},
      {confirm, std::nullopt, "취소"},
      {prompt, "옛 별명", "취소"},
  };
  for (const auto& c : cases) {
    const auto layout = scriptDialogLayout(c.kind, "Vorlane", "친구 별명을 입력하세요.", "옛 별명", kKorean);
    EXPECT_EQ(layout.title, "Vorlane");
    EXPECT_EQ(layout.message, "친구 별명을 입력하세요.");
    EXPECT_EQ(layout.acceptLabel, "확인");
    EXPECT_EQ(layout.cancelLabel, c.cancel) << static_cast<int>(c.kind);
    EXPECT_EQ(layout.entry, c.entry) << static_cast<int>(c.kind);
  }
}

TEST(ScriptDialog, ThePageGetsTrueOrTheTextOnlyWhenAccepted) {
  struct Case {
    ScriptDialogKind kind;
    bool accepted;
    std::string typed;
    bool confirmed;
    std::optional<std::string> text;  // none: the page sees null
  };
  const Case cases[] = {
      {alert, true, "", false, std::nullopt},
      {alert, false, "", false, std::nullopt},
      {confirm, true, "", true, std::nullopt},
      {confirm, false, "", false, std::nullopt},
      {prompt, true, "老朴", false, "老朴"},
      {prompt, true, "", false, ""},  // an emptied field removes the alias: not the same as cancel
      {prompt, false, "老朴", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto answer = scriptDialogAnswer(c.kind, c.accepted, c.typed);
    EXPECT_EQ(answer.confirmed, c.confirmed) << static_cast<int>(c.kind) << c.accepted;
    EXPECT_EQ(answer.text, c.text) << static_cast<int>(c.kind) << c.accepted;
  }
}

}  // namespace
}  // namespace vorlane
