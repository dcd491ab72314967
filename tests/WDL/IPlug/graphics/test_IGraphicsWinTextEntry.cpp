// The editor-drawn text entry: its editing model, the character filter, the length rules, and the
// states that close it at the next timer tick.

#include <gtest/gtest.h>

#include "WDL/IPlug/graphics/TextEntryBuffer.h"
#include "tests/WDL/IPlug/graphics/win_fixture.h"

namespace
{
// Windows virtual-key numbers as OnKeyDown expects them. Letter keys are passed as their capital,
// such as 'A'.
constexpr int kVkReturn = 13;
constexpr int kVkEscape = 27;
constexpr int kVkBackspace = 8;

struct FilterRow
{
  // UTF-8 text. The character is compared with decoded characters, not bytes, so the two-byte
  // entry in the last rows matches U+00E9 as one character.
  const char* list;
  bool refuse;
  char32_t character;
  bool accepted;
};

TEST(TextEntryFilter, AllowAndExcludeListsDecideEachCharacter)
{
  // With refuse false the list names what is allowed, with true what is excluded. Two rules stand
  // outside the list: backspace (8) passes although it is not listed, and an empty list accepts
  // the character in either mode.
  const FilterRow rows[] = {
      {"0123456789.-", false, U'5', true},
      {"0123456789.-", false, U'a', false},
      {"0123456789.-", false, 8, true},
      {"0123456789.-", false, U'-', true},
      {"abc", true, U'b', false},
      {"abc", true, U'x', true},
      {"", false, U'z', true},
      {"", true, U'z', true},
      {"\xC3\xA9", false, U'\u00E9', true},
      {"\xC3\xA9", false, U'e', false},
  };
  for (const FilterRow& row : rows)
    EXPECT_EQ(TextEntryAcceptsCharacter(row.list, row.refuse, row.character), row.accepted)
        << "list '" << row.list << "' refuse " << row.refuse << " char " << static_cast<int>(row.character);
}

TEST(TextEntryBuffer, OpensWithEverythingSelectedSoTypingReplacesIt)
{
  TextEntryBuffer entry;
  // Opening selects the whole text, here positions 0 to 4, so the first insertion replaces "12.5"
  // instead of adding to it.
  entry.Open("12.5", 7);
  EXPECT_EQ(entry.SelectionStart(), 0u);
  EXPECT_EQ(entry.SelectionEnd(), 4u);
  EXPECT_TRUE(entry.Insert(U"3"));
  EXPECT_EQ(entry.TextUtf8(), "3");
}

TEST(TextEntryBuffer, TypingStopsAtTheLimitCountedInUtf16Units)
{
  TextEntryBuffer entry;
  entry.Open("", 3);
  EXPECT_TRUE(entry.Insert(U"ab"));
  // The emoji needs a surrogate pair. With two of three units used it is refused whole rather than
  // split, and the free unit still takes "c" afterwards.
  EXPECT_FALSE(entry.Insert(U"\U0001F600")); // two units do not fit in one
  EXPECT_TRUE(entry.Insert(U"c"));
  EXPECT_FALSE(entry.Insert(U"d"));
  EXPECT_EQ(entry.TextUtf8(), "abc");
  // The limit is checked against the length after the selection is removed: 3 - 1 + 1 = 3 units,
  // so a full entry can still have characters replaced.
  entry.MoveCaret(-1, true); // select "c": replacing it fits
  EXPECT_TRUE(entry.Insert(U"z"));
  EXPECT_EQ(entry.TextUtf8(), "abz");
  entry.Backspace();
  EXPECT_EQ(entry.TextUtf8(), "ab");
}

TEST(TextEntryBuffer, InitialTextOver1023UnitsOpensEmpty)
{
  TextEntryBuffer entry;
  entry.Open(std::string(1023, 'x'), 2000);
  EXPECT_EQ(entry.Text().size(), 1023u);
  // One unit too many drops the whole text instead of cutting it, even though the length limit of
  // 2000 would have allowed it. The empty text is then also what gets committed.
  entry.Open(std::string(1024, 'x'), 2000);
  EXPECT_TRUE(entry.Text().empty());
  EXPECT_EQ(entry.CommittedText(), "");
}

TEST(TextEntryBuffer, UneditedLongTextCommitsWholeAndEditedTextIsCutToTheLimit)
{
  TextEntryBuffer entry;
  entry.Open("-23.456789 LUFS", 7);
  EXPECT_EQ(entry.CommittedText(), "-23.456789 LUFS");
  // Opening selected everything, so without this call Backspace would erase the whole text. Moving
  // the caret to the end drops the selection, Backspace removes just the "S", and the text now
  // counts as edited: the commit is cut to its first 7 units, "-23.456".
  entry.MoveCaretEnd(false);
  entry.Backspace();
  EXPECT_EQ(entry.CommittedText(), "-23.456");
}

TEST(TextEntryBuffer, PasteTakesWhatFitsWithoutLineBreaks)
{
  TextEntryBuffer entry;
  entry.Open("", 5);
  // The line break is removed before the limit applies, leaving "abcdefg", of which five
  // characters fit. An overlong paste is cut, where an insertion that does not fit is refused.
  entry.Paste("ab\r\ncdefg");
  EXPECT_EQ(entry.TextUtf8(), "abcde");
}

class TextEntryTest : public ::testing::Test, public WinEditorFixture
{
protected:
  void SetUp() override
  {
    field = Add("field", RectF(100, 100, 200, 130));
    window = Open();
    ASSERT_NE(window, nullptr);
    // This tick and the clearing after it remove the events caused by opening the window, so the
    // log of each test starts with its own actions.
    Tick();
    log.clear();
  }
  void OpenEntry(const char* text = "12", int maxLength = 7)
  {
    editor->CreateTextEntry(field, TextStyle(), field->GetTargetRect(), maxLength, text);
    // A failed ASSERT leaves this helper only, not the test that called it, so the test's later
    // checks would still run.
    ASSERT_TRUE(editor->IsTextEntryOpen());
  }
  // Goes through the editor rather than straight into the buffer, so the control's character
  // filter applies.
  void Type(const std::string& text) { editor->OnTextInput(text); }

  WinControl* field = nullptr;
  HeadlessWindow* window = nullptr;
};

TEST_F(TextEntryTest, EnterCommitsAtTheNextTickAfterTheEntryIsGone)
{
  OpenEntry("12");
  Type("34");
  // The key only sets the state to commit; the next tick closes the entry and then hands the text
  // to the control. That order lets the control see a closed entry when its result arrives. The
  // typed "34" replaced the selected "12".
  EXPECT_TRUE(editor->OnKeyDown(kVkReturn, WindowModifiers()));
  EXPECT_EQ(editor->GetTextEntryState(), IGraphicsWin::kEntryCommit);
  EXPECT_TRUE(WithEvent(log, ")").empty()) << "nothing before the tick";
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(34)"}));
  EXPECT_FALSE(field->entryOpenAtDone);
  EXPECT_FALSE(editor->IsTextEntryOpen());
}

TEST_F(TextEntryTest, EscapeWheelAndCancelCallCloseWithoutAResult)
{
  for (int way = 0; way < 3; ++way)
  {
    // Each round needs a fresh entry, which is possible because the tick of the round before has
    // closed the last one.
    OpenEntry("5");
    Type("9");
    if (way == 0)
      editor->OnKeyDown(kVkEscape, WindowModifiers());
    else if (way == 1)
      editor->OnMouseWheel(150, 110, WindowModifiers(), 1.f);
    else
      editor->CancelTextEntry();
    EXPECT_EQ(editor->GetTextEntryState(), IGraphicsWin::kEntryCancel) << "way " << way;
    Tick();
    EXPECT_FALSE(editor->IsTextEntryOpen()) << "way " << way;
    EXPECT_TRUE(WithEvent(log, ")").empty()) << "way " << way;
    EXPECT_TRUE(WithEvent(log, ":wheel(1,0)").empty()) << "the wheel only cancels";
  }
}

TEST_F(TextEntryTest, ClickOutsideOrFocusLossCommits)
{
  OpenEntry("7");
  // The click at (10, 10) lies outside the field. It ends the entry and is swallowed, so nothing
  // below the pointer receives it.
  editor->OnMouseDown(10, 10, MouseButton::Left, WindowModifiers());
  EXPECT_EQ(editor->GetTextEntryState(), IGraphicsWin::kEntryCommit);
  EXPECT_TRUE(WithEvent(log, ":down(10,10)").empty()) << "the click only commits";
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(7)"}));

  log.clear();
  OpenEntry("8");
  editor->OnFocusChanged(false);
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(8)"}));
}

TEST_F(TextEntryTest, RegainedFocusFreezesTheEditorUntilAClickCancels)
{
  OpenEntry("1");
  // Gaining focus while an entry is open puts the editor in a waiting state: ticks draw nothing
  // and moves cause no hover. The next click cancels, even at (150, 110), which is inside the
  // field and would otherwise move the caret.
  editor->OnFocusChanged(true);
  EXPECT_EQ(editor->GetTextEntryState(), IGraphicsWin::kEntryRefocused);
  log.clear();
  Tick(3);
  EXPECT_TRUE(WithEvent(log, ":tick").empty()) << "no redraw check while frozen";
  editor->OnMouseMove(10, 10, WindowModifiers());
  EXPECT_TRUE(WithEvent(log, ":over").empty());
  editor->OnMouseDown(150, 110, MouseButton::Left, WindowModifiers());
  EXPECT_EQ(editor->GetTextEntryState(), IGraphicsWin::kEntryCancel);
  Tick();
  EXPECT_FALSE(editor->IsTextEntryOpen());
  EXPECT_TRUE(WithEvent(log, ")").empty());
}

TEST_F(TextEntryTest, FilteredCharactersAreSwallowedAndBackspaceStillDeletes)
{
  field->SetTextEntryCharacters("0123456789.-", false);
  OpenEntry("");
  // The "a" is dropped, leaving "1.5". Backspace, sent as a key, removes the 5, and the allowed
  // "-" gives "1.-".
  Type("1a.5");
  editor->OnKeyDown(kVkBackspace, WindowModifiers());
  Type("-");
  editor->OnKeyDown(kVkReturn, WindowModifiers());
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(1.-)"}));
}

TEST_F(TextEntryTest, MaximumLengthHoldsWhileTyping)
{
  OpenEntry("", 3);
  // The text arrives in one call, yet the part that fits is kept: "abc" out of six characters.
  Type("abcdef");
  editor->OnKeyDown(kVkReturn, WindowModifiers());
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(abc)"}));
}

TEST_F(TextEntryTest, UneditedLongInitialTextIsCommittedWhole)
{
  OpenEntry("-14.25 LU", 3);
  // No edit comes before Enter, so all nine characters are committed despite the limit of 3.
  editor->OnKeyDown(kVkReturn, WindowModifiers());
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(-14.25 LU)"}));
}

TEST_F(TextEntryTest, AControlMayOpenANewEntryFromItsResult)
{
  field->onDone = [this](const std::string& text)
  {
    // The comparison stops the chain after one round; without it each result would open another
    // entry. Opening from here works because the old entry is already closed when the result is
    // delivered.
    if (text == "first")
      editor->CreateTextEntry(field, TextStyle(), field->GetTargetRect(), 7, "again");
  };
  OpenEntry("first");
  editor->OnKeyDown(kVkReturn, WindowModifiers());
  Tick();
  ASSERT_TRUE(editor->IsTextEntryOpen());
  EXPECT_EQ(editor->GetTextEntryControl(), field);
  EXPECT_EQ(editor->GetTextEntryBuffer().TextUtf8(), "again");
  editor->OnKeyDown(kVkReturn, WindowModifiers());
  Tick();
  EXPECT_EQ(WithEvent(log, ")"), EventLog({"field:done(first)", "field:done(again)"}));
}

TEST_F(TextEntryTest, KeysStayWithTheEntryAndASecondEntryWaits)
{
  OpenEntry("x");
  EXPECT_TRUE(editor->OnKeyDown('A', WindowModifiers()));
  EXPECT_TRUE(WithEvent(log, ":key(15,0)").empty());
  WinControl* other = Add("other", RectF(300, 100, 400, 130));
  // A request made while another entry is open leaves that entry and its control in place.
  editor->CreateTextEntry(other, TextStyle(), other->GetTargetRect(), 7, "y");
  EXPECT_EQ(editor->GetTextEntryControl(), field);
}

TEST_F(TextEntryTest, ClipboardKeysCopyCutAndPasteThroughTheDesktop)
{
  OpenEntry("abc");
  WindowModifiers control;
  control.control = true;
  // Opening selected the whole text, so copy takes "abc". Copying leaves the selection alone, and
  // the cut that follows therefore empties the entry.
  editor->OnKeyDown('C', control);
  EXPECT_EQ(platform.desktop.clipboardText, "abc");
  editor->OnKeyDown('X', control);
  EXPECT_EQ(editor->GetTextEntryBuffer().TextUtf8(), "");
  platform.desktop.SetClipboardText("q1w2");
  // The filter is set while the entry is open and still governs the paste: "q1w2" is reduced to
  // "12".
  field->SetTextEntryCharacters("0123456789", false);
  editor->OnKeyDown('V', control);
  EXPECT_EQ(editor->GetTextEntryBuffer().TextUtf8(), "12");
}

TEST_F(TextEntryTest, AClickInsideTheEntryMovesTheCaretInsteadOfCommitting)
{
  OpenEntry("500");
  Tick(); // the entry is painted and measured
  // x = 100 is the left edge of the field, so the caret goes to position 0. The click also drops
  // the selection made on opening, otherwise the "-" would replace "500" rather than precede it.
  // The tick before is needed because the caret position is found from the measured text.
  editor->OnMouseDown(100, 115, MouseButton::Left, WindowModifiers());
  editor->OnMouseUp(100, 115, MouseButton::Left, WindowModifiers());
  EXPECT_EQ(editor->GetTextEntryState(), IGraphicsWin::kEntryEditing);
  EXPECT_EQ(editor->GetTextEntryBuffer().Caret(), 0u);
  Type("-");
  EXPECT_EQ(editor->GetTextEntryBuffer().TextUtf8(), "-500");
  EXPECT_TRUE(WithEvent(log, ":down(100,115)").empty()) << "the click belongs to the entry";
}

TEST_F(TextEntryTest, PointerShowsTheIBeamOverTheEntryAndTheArrowOutsideItsControl)
{
  OpenEntry("1");
  // This point is inside the field and gets the I-beam; the next is outside and gets the arrow.
  // The cursor still follows the pointer although controls receive no hover events.
  editor->OnMouseMove(150, 110, WindowModifiers());
  EXPECT_EQ(window->cursorKind, kCursorIBeam);
  editor->OnMouseMove(10, 10, WindowModifiers());
  EXPECT_EQ(window->cursorKind, kCursorArrow);
  EXPECT_TRUE(WithEvent(log, ":over").empty()) << "no hover while the entry is open";
}

TEST(TextEntryWithoutWindow, NothingOpens)
{
  WinEditorFixture fixture;
  WinControl* field = fixture.Add("field", RectF(0, 0, 50, 20));
  // Without a window the request is ignored rather than kept for later.
  fixture.editor->CreateTextEntry(field, TextStyle(), field->GetTargetRect(), 7, "1");
  EXPECT_FALSE(fixture.editor->IsTextEntryOpen());
}
} // namespace
