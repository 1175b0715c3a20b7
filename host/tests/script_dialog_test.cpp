#include "core/script_dialog.hpp"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using enum ScriptDialogKind;

const DialogLabels kKorean{.accept = "확인", .cancel = "취소"};

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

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

// A label must show something on a button and fit on it; a refused call changes nothing.
TEST(ScriptDialog, LabelsThatShowNothingHoldControlsOrSpillAreRefused) {
  struct Case {
    std::string label;
    bool taken;
  };
  const Case cases[] = {
      {"确认", true},
      {" 확인 ", true},
      {"OK\u200d", true},            // an invisible character beside visible ones
      {std::string(64, 'x'), true},  // 64 characters
      {repeat("确", 64), true},      // characters, not bytes
      {repeat("확", 65), false},
      {"\n\n", false},
      {"\r", false},
      {"\u200b", false},              // zero width space
      {"\u3000", false},              // ideographic space
      {"\u00a0\u2028\ufeff", false},  // white space and invisible characters only
      {"\u2060\u180e\U000e0020", false},
      {std::string("A\0B", 3), false},
      {"A\tB", false},
      {"A\u0085B", false},  // a C1 control
      {"\x7f", false},
      {std::string(65, 'x'), false},
      {std::string(1 << 20, 'x'), false},
      {"\xff", false},
      {"\xed\xa0\x80", false},  // a surrogate is not text
  };
  for (const auto& c : cases) {
    const auto labels = dialogLabelsFrom(Json{{"accept", c.label}, {"cancel", "取消"}});
    EXPECT_EQ(labels.ok(), c.taken)
        << Json(c.label).dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 80);
    if (!labels.ok()) {
      EXPECT_EQ(labels.error().kind, ErrorKind::invalid_argument);
      EXPECT_NE(labels.error().message.find("`accept`"), std::string::npos) << labels.error().message;
    }
  }
}

// The page's message is laid out up to 64 KiB, cut between characters and marked as cut.
TEST(ScriptDialog, AVeryLongMessageIsCutAndMarked) {
  const std::string whole(1 << 20, 'x');
  const auto cut = scriptDialogLayout(confirm, "Vorlane", whole, "", kKorean);
  ASSERT_EQ(cut.message, std::string(64 * 1024, 'x') + "\u2026");

  std::string chinese;
  while (chinese.size() < 100 * 1024) chinese += "删除";  // three bytes each: 64 KiB falls inside one
  const auto message = scriptDialogLayout(alert, "Vorlane", chinese, "", kKorean).message;
  ASSERT_LE(message.size(), 64 * 1024 + 3);
  ASSERT_TRUE(message.ends_with("\u2026"));
  const auto kept = message.substr(0, message.size() - 3);
  EXPECT_EQ(kept.size(), 64 * 1024 / 3 * 3);  // whole characters only
  EXPECT_TRUE(chinese.starts_with(kept));

  const std::string fits(64 * 1024, 'y');
  EXPECT_EQ(scriptDialogLayout(confirm, "Vorlane", fits, "", kKorean).message, fits);
}

// The message takes what the work area leaves beside the dialog's other parts, and scrolls there.
TEST(ScriptDialog, TheMessageAreaLeavesRoomForTheButtons) {
  struct Case {
    int workArea;
    int others;
    int least;
    int limit;
  };
  const Case cases[] = {
      {1080, 200, 60, 880},
      {1040, 1000, 60, 60},  // a tiny screen still shows a few lines
      {600, 700, 40, 40},
      {2160, 0, 60, 2160},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageAreaLimit(c.workArea, c.others, c.least), c.limit) << c.workArea << " " << c.others;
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
