/*
 * Checks which edit actions the context menu offers and which label sets it accepts. The first
 * test runs through combinations of editable, selection and labels; the second parses one good
 * label set and a list of bad ones.
 */
#include "core/edit_menu.hpp"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using enum EditAction;

// Without labels nothing is offered, whatever is under the pointer. Read-only text gives copy and
// select all, and only over a selection.
TEST(EditMenu, OffersEditingOnlyWhereThereIsSomethingToEdit) {
  struct Case {
    bool editable;
    bool overSelection;
    bool haveLabels;
    std::vector<EditAction> offered;
  };
  const Case cases[] = {
      {true, false, true, {cut, copy, paste, selectAll}},
      {true, true, true, {cut, copy, paste, selectAll}},
      {false, true, true, {copy, selectAll}},
      {false, false, true, {}},  // a link, an image, the page itself
      {true, true, false, {}},   // before the page gave its texts
      {false, true, false, {}},
  };
  for (const auto& c : cases) {
    // A failing case prints its three flags as digits, such as 101 for the first row.
    EXPECT_EQ(editMenuActions(c.editable, c.overSelection, c.haveLabels), c.offered)
        << c.editable << c.overSelection << c.haveLabels;
  }
}

TEST(EditMenu, LabelsAreFourTexts) {
  const auto labels = editMenuLabelsFrom(
      Json{{"cut", "잘라내기"}, {"copy", "복사"}, {"paste", "붙여넣기"}, {"selectAll", "모두 선택"}});
  ASSERT_TRUE(labels.ok());
  EXPECT_EQ(labels.value().cut, "잘라내기");
  EXPECT_EQ(labels.value().selectAll, "모두 선택");
  // Each object spoils one label: absent, not a text, blank or invisible, holding a NUL, or 65
  // characters long. The explicit length 3 keeps the NUL, where a plain C string would end at it.
  for (const Json& bad :
       {Json::object(), Json{{"cut", "a"}, {"copy", "b"}, {"paste", "c"}},
        Json{{"cut", "a"}, {"copy", "b"}, {"paste", "c"}, {"selectAll", 4}},
        Json{{"cut", "a"}, {"copy", " "}, {"paste", "c"}, {"selectAll", "d"}}, Json::array(),
        // The same label rule as the dialogs' buttons.
        Json{{"cut", "a"}, {"copy", "b"}, {"paste", "\u200b"}, {"selectAll", "d"}},
        Json{{"cut", "a"}, {"copy", "b"}, {"paste", "c"}, {"selectAll", "\n\n"}},
        Json{{"cut", std::string("A\0B", 3)}, {"copy", "b"}, {"paste", "c"}, {"selectAll", "d"}},
        Json{{"cut", "a"}, {"copy", std::string(65, 'x')}, {"paste", "c"}, {"selectAll", "d"}}}) {
    const auto refused = editMenuLabelsFrom(bad);
    ASSERT_FALSE(refused.ok()) << bad.dump();
    EXPECT_EQ(refused.error().kind, ErrorKind::invalid_argument);
  }
}

}  // namespace
}  // namespace vorlane
