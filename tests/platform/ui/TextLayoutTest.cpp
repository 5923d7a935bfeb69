/*
 * Lays out short strings with the default font and checks the lines, pen positions and sizes that
 * come back. Expected values are worked out from the font's own metrics, so they hold for whatever
 * font file is in place, within a tolerance of 0.01. The layout tests share one font that the
 * fixture loads before the first of them. The later tests load fonts themselves, directly or
 * through a Text component on a canvas, and check the errors for files that can't be loaded.
 */
#include "platform/ui/TextLayout.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TempContent.h"

namespace platform::ui {
namespace {

const std::filesystem::path kFontFile =
    std::filesystem::path(VANTOR_SOURCE_DIR) / "assets" / kDefaultFontPath;

class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { font = Font::LoadCached(kFontFile); }

  // Rebuilds a line from its range in the shared glyph array. Each codepoint is cut down to a
  // char, so the result is right for ASCII text only; the UTF-8 test compares codepoints instead.
  // `line` must be below r.lines.size().
  static std::string LineText(const TextLayoutResult& r, std::size_t line) {
    std::string s;
    const TextLine& l = r.lines[line];
    for (std::size_t g = l.firstGlyph; g < l.firstGlyph + l.glyphCount; ++g)
      s += static_cast<char>(r.glyphs[g].codepoint);
    return s;
  }
  // Measures through MeasureText, so comparing this with a LayoutText result also checks that the
  // two agree.
  static float Width(const std::string& text, float size = 40.0f) {
    TextSettings s;
    s.fontSize = size;
    return MeasureText(*font, text, s).x;
  }

  static std::shared_ptr<const Font> font;
};
std::shared_ptr<const Font> TextLayoutTest::font;

TEST_F(TextLayoutTest, TheFontIsProportionalAndScalesLinearly) {
  EXPECT_LT(font->Advance(U'I', 40), font->Advance(U'W', 40));
  EXPECT_LT(Width("IIII"), Width("WWWW"));
  // Doubling the size from 20 to 40 must double the width.
  EXPECT_NEAR(2.0f * Width("LEVEL 1", 20), Width("LEVEL 1", 40), 0.01f);
  EXPECT_GT(font->Ascent(40), 0.0f);
  // Descent is negative, below the baseline, so the height of one line is ascent minus descent
  // throughout these tests.
  EXPECT_LT(font->Descent(40), 0.0f);
  // The small allowance absorbs rounding when the font has no gap between lines.
  EXPECT_GE(font->LineHeight(40) + 1e-3f, font->Ascent(40) - font->Descent(40));
  EXPECT_TRUE(font->HasGlyph(U'A'));
}

TEST_F(TextLayoutTest, WrapsBeforeTheWordThatWouldPassTheWidthAndDropsTheSpaceThere) {
  TextSettings s;
  s.fontSize = 40;
  const float width = Width("LEVEL") + 1.0f;  // "LEVEL" fits, "LEVEL 10" does not
  TextLayoutResult r;
  LayoutText(*font, "LEVEL 10", Rect{{0, 0}, {width, 500}}, s, r);
  ASSERT_EQ(2u, r.lines.size());
  // Only the first five characters are compared, because the space at the break may stay in the
  // line's glyph range even though the width below leaves it out.
  EXPECT_EQ("LEVEL", LineText(r, 0).substr(0, 5));
  EXPECT_EQ("10", LineText(r, 1));
  EXPECT_NEAR(Width("LEVEL"), r.lines[0].width, 0.01f);
  // The second line starts at the box's left edge, so the dropped space must not push it right.
  EXPECT_NEAR(0.0f, r.glyphs[r.lines[1].firstGlyph].pen.x, 0.01f);
  for (const TextLine& line : r.lines)
    EXPECT_LE(line.width, width);
}

TEST_F(TextLayoutTest, LinesAndWidthsForWrapModes) {
  struct Case {
    const char* what;
    const char* text;
    HorizontalWrapMode wrap;
    float boxWidth;
    std::vector<std::string> lines;
  };
  // Half a unit of slack lets three letters fit but not a fourth, so seven of them split into 3, 3
  // and 1.
  const float threeWs = Width("WWW") + 0.5f;
  const std::vector<Case> cases = {
      {"fits on one line", "Tap to play", HorizontalWrapMode::Wrap, 2000, {"Tap to play"}},
      {"no wrap overflows", "Tap to play", HorizontalWrapMode::Overflow, 10, {"Tap to play"}},
      {"breaks are kept without wrap", "A\nB", HorizontalWrapMode::Overflow, 10, {"A", "B"}},
      {"empty line between", "A\n\nB", HorizontalWrapMode::Wrap, 2000, {"A", "", "B"}},
      {"a word wider than the box breaks between letters",
       "WWWWWWW",
       HorizontalWrapMode::Wrap,
       threeWs,
       {"WWW", "WWW", "W"}},
      {"spaces after a break are dropped",
       "WWW    WW",
       HorizontalWrapMode::Wrap,
       threeWs,
       {"WWW    ", "WW"}},
      {"a box narrower than one letter still shows every letter",
       "AB",
       HorizontalWrapMode::Wrap,
       1,
       {"A", "B"}},
  };
  for (const auto& c : cases) {
    TextSettings s;
    s.fontSize = 40;
    s.horizontalOverflow = c.wrap;
    // Keeps the box height of 100 from cutting off lines, since this test is about widths alone.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    TextLayoutResult r;
    LayoutText(*font, c.text, Rect{{0, 0}, {c.boxWidth, 100}}, s, r);
    std::vector<std::string> lines;
    for (std::size_t l = 0; l < r.lines.size(); ++l)
      lines.push_back(LineText(r, l));
    EXPECT_EQ(c.lines, lines) << c.what;
  }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheLinesInTheBox) {
  const Rect box{{100, 200}, {600, 300}};
  TextSettings s;
  s.fontSize = 40;
  // A first layout supplies the line width, which the centred and right-aligned cases need before
  // they can be written down.
  TextLayoutResult probe;
  LayoutText(*font, "Hi", box, s, probe);
  const float lineWidth = probe.lines[0].width;
  const float ascent = font->Ascent(40);
  const float descent = font->Descent(40);
  const float textHeight = ascent - descent;
  struct Case {
    TextAnchor anchor;
    float left;
    float baseline;
  };
  // Y grows upwards: the box spans 200 to 500, so the top baseline is 500 minus the ascent. The
  // middle one goes down by half the unused height first. At the bottom, subtracting the negative
  // descent lifts the baseline above 200 so that the descenders stay inside.
  const float top = box.max().y - ascent;
  const float middle = box.max().y - 0.5f * (box.size.y - textHeight) - ascent;
  const float bottom = box.min().y - descent;
  const float centre = box.min().x + 0.5f * (box.size.x - lineWidth);
  const float right = box.max().x - lineWidth;
  const std::vector<Case> cases = {
      {TextAnchor::UpperLeft, 100, top},          {TextAnchor::UpperCenter, centre, top},
      {TextAnchor::UpperRight, right, top},       {TextAnchor::MiddleLeft, 100, middle},
      {TextAnchor::MiddleCenter, centre, middle}, {TextAnchor::MiddleRight, right, middle},
      {TextAnchor::LowerLeft, 100, bottom},       {TextAnchor::LowerCenter, centre, bottom},
      {TextAnchor::LowerRight, right, bottom},
  };
  for (const auto& c : cases) {
    s.alignment = c.anchor;
    TextLayoutResult r;
    LayoutText(*font, "Hi", box, s, r);
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_NEAR(c.left, r.glyphs[0].pen.x, 0.01f) << static_cast<int>(c.anchor);
    EXPECT_NEAR(c.baseline, r.glyphs[0].pen.y, 0.01f) << static_cast<int>(c.anchor);
  }
}

TEST_F(TextLayoutTest, TrailingSpacesDoNotPushRightAlignedTextLeft) {
  const Rect box{{0, 0}, {600, 100}};
  TextSettings s;
  s.fontSize = 40;
  s.alignment = TextAnchor::UpperRight;
  TextLayoutResult a, b;
  LayoutText(*font, "Hi", box, s, a);
  LayoutText(*font, "Hi   ", box, s, b);
  // The first letter lands in the same place only if alignment uses the width without the trailing
  // spaces.
  EXPECT_NEAR(a.glyphs[0].pen.x, b.glyphs[0].pen.x, 0.01f);
}

TEST_F(TextLayoutTest, LinesAreOneLineHeightApartTimesTheSpacing) {
  for (float spacing : {1.0f, 1.5f}) {
    TextSettings s;
    s.fontSize = 40;
    s.lineSpacing = spacing;
    TextLayoutResult r;
    LayoutText(*font, "A\nB\nC", Rect{{0, 0}, {500, 1000}}, s, r);
    ASSERT_EQ(3u, r.lines.size());
    // Baselines go down the y axis, so the earlier line has the larger value and the differences
    // below are positive.
    const float step = font->LineHeight(40) * spacing;
    EXPECT_NEAR(step, r.lines[0].baseline - r.lines[1].baseline, 0.01f);
    EXPECT_NEAR(step, r.lines[1].baseline - r.lines[2].baseline, 0.01f);
    // Three lines have two steps between them; the spacing adds nothing above the first line or
    // below the last.
    EXPECT_NEAR(font->Ascent(40) - font->Descent(40) + 2 * step, r.size.y, 0.01f);
  }
}

TEST_F(TextLayoutTest, TruncateKeepsTheLinesThatFitAndAlwaysTheFirst) {
  TextSettings s;
  s.fontSize = 40;
  // Room for one full line plus one step, with half a unit to spare; a third line would need
  // another whole step.
  const float twoLines = font->Ascent(40) - font->Descent(40) + font->LineHeight(40) + 0.5f;
  TextLayoutResult r;
  LayoutText(*font, "A\nB\nC", Rect{{0, 0}, {500, twoLines}}, s, r);
  EXPECT_EQ(2u, r.lines.size());
  // A dropped line takes its glyphs with it, and line breaks add none, which leaves just A and B.
  EXPECT_EQ(2u, r.glyphs.size());
  // The same result object is used again, so these counts also show that LayoutText replaces what
  // an earlier call left there.
  LayoutText(*font, "A\nB", Rect{{0, 0}, {500, 1}}, s, r);
  EXPECT_EQ(1u, r.lines.size());
  s.verticalOverflow = VerticalWrapMode::Overflow;
  LayoutText(*font, "A\nB\nC", Rect{{0, 0}, {500, 1}}, s, r);
  EXPECT_EQ(3u, r.lines.size());
}

TEST_F(TextLayoutTest, Utf8IsDecodedAndBadBytesReadAsReplacementCharacters) {
  TextSettings s;
  TextLayoutResult r;
  // Two bytes for é, then a byte that can't occur in UTF-8, then the first two bytes of a
  // three-byte sequence that the end of the string cuts off.
  LayoutText(*font, "\xC3\xA9\xFF\xE2\x82", Rect{{0, 0}, {1000, 100}}, s, r);
  ASSERT_EQ(3u, r.glyphs.size());
  EXPECT_EQ(U'\u00E9', r.glyphs[0].codepoint);
  EXPECT_EQ(U'\uFFFD', r.glyphs[1].codepoint);
  EXPECT_EQ(U'\uFFFD', r.glyphs[2].codepoint);  // a cut-short sequence is one character
  LayoutText(*font, "", Rect{{0, 0}, {1000, 100}}, s, r);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(glm::vec2(0.0f), r.size);
}

TEST(FontTest, AFileThatIsNoFontIsAnErrorNamingIt) {
  vantor::test::TempContent content("vantor-font");
  content.Write("broken.ttf", "this is not a font");
  // The first file exists but holds plain text, the second was never written; both must fail with
  // the path in the message.
  for (const auto& file : {content.root() / "broken.ttf", content.root() / "missing.ttf"}) {
    try {
      Font::Load(file);
      ADD_FAILURE() << "loaded " << file;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(file.string())) << e.what();
    }
  }
}

TEST(TextTest, ATextLoadsItsFontFromTheContentAndLaysOutInItsRect) {
  testing::UiWorld world;
  // Resources goes in before the Text is added, because the font is expected to be there as soon
  // as AddComponent returns.
  world.engine.AddModule<content::Resources>(world.engine,
                                             std::filesystem::path(VANTOR_SOURCE_DIR) / "assets");
  Canvas& canvas = world.MakeCanvas("Canvas");
  RectTransform& rt = world.MakeRect(canvas.transform(), "Label", {0.5f, 0.5f}, {0, 0}, {400, 100});
  auto& text = rt.gameObject().AddComponent<Text>();
  ASSERT_NE(nullptr, text.fontData());
  text.SetText("LEVEL 3");
  text.alignment = TextAnchor::MiddleCenter;
  // This is the canvas's reference size, so units and pixels match and the centred label has its
  // middle at 1080 / 2 = 540.
  canvas.UpdateLayout({1080, 1920});
  TextLayoutResult r;
  text.Layout(r);
  // The space counts as a glyph in the layout, giving seven for "LEVEL 3".
  ASSERT_EQ(7u, r.glyphs.size());
  const float centre = r.glyphs[0].pen.x + 0.5f * r.lines[0].width;
  EXPECT_NEAR(540.0f, centre, 0.01f);
  EXPECT_NEAR(text.preferredSize().x, r.lines[0].width, 0.01f);
}

TEST(TextTest, AFontThatFailsToLoadStopsWithAnErrorNamingTheFile) {
  vantor::test::TempContent content("vantor-text");
  std::filesystem::create_directories(content.root() / "fonts");
  content.Write("fonts/Broken.ttf", "not a font");
  testing::UiWorld world;
  world.engine.AddModule<content::Resources>(world.engine, content.root());
  for (const std::string name : {"fonts/Broken.ttf", "fonts/Missing.ttf"}) {
    GameObject& go = world.engine.CreateGameObject("Label");
    // Switched off before the Text is added, so the font name can be set before anything is
    // loaded. Activation is then the step that reads the font and must throw.
    go.SetActive(false);
    auto& text = go.AddComponent<Text>();
    text.font = name;
    try {
      go.SetActive(true);
      ADD_FAILURE() << name << " loaded";
    } catch (const content::ContentError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(name)) << e.what();
    }
  }
}

}  // namespace
}  // namespace platform::ui
