/*
 * Checks that ApplySystemFont turns a message font height in pixels at 96 per inch into whole
 * points on a 72-per-inch font. It also checks that the face and size reach a form's controls. A
 * negative height is a character height: -11 is 8.25 points, so 8, and halves go to the even
 * neighbour, so -14 gives 10 and -18 gives 14. A positive height is a cell height and the sign
 * carries through, so 13 gives Size -10 and Height 10.
 */
#include "SystemFont.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplySystemFont, MessageFontHeightsToPoints) {
    const struct {
        std::optional<TMessageFont> messageFont;
        const char* face;
        int size;
        int height;
    } cases[] = {
        {TMessageFont{"Tahoma", -11}, "Tahoma", 8, -8},
        {TMessageFont{"Segoe UI", -12}, "Segoe UI", 9, -9},
        {TMessageFont{"Tahoma", -14}, "Tahoma", 10, -10}, // a half goes to the even neighbour
        {TMessageFont{"Tahoma", -18}, "Tahoma", 14, -14},
        {TMessageFont{"Tahoma", 13}, "Tahoma", -10, 10}, // a cell height
        {TMessageFont{"", -12}, "MS Sans Serif", 9, -9}, // no face: the face stays
        {std::nullopt, "Tahoma", 8, -8},                 // not available
    };
    for (const auto& c : cases) {
        TFont font; // as laid out: "MS Sans Serif", -11 pixels at 96 per inch
        ApplySystemFont(font, c.messageFont);
        SCOPED_TRACE(c.face);
        EXPECT_EQ(font.Name(), c.face);
        EXPECT_EQ(font.PixelsPerInch(), 72);
        EXPECT_EQ(font.Size(), c.size);
        EXPECT_EQ(font.Height(), c.height);
    }
}

TEST(ApplySystemFont, TheWindowsControlsTakeFaceAndPoints) {
    TForm form;
    auto* label = new TLabel(&form);
    auto* button = new TButton(&form);
    ApplySystemFont(form.Font(), TMessageFont{"Tahoma", -11});
    for (QWidget* control : std::initializer_list<QWidget*>{label, button}) {
        EXPECT_EQ(control->font().family(), "Tahoma");
        EXPECT_EQ(control->font().pointSize(), 8);
    }
}

TEST(ApplySystemFont, TakesTheDesktopsMessageFont) {
    const auto messageFont = SystemMessageFont();
    // Runs against the real desktop, which must supply a message font given as a character height.
    ASSERT_TRUE(messageFont.has_value());
    TFont font;
    ApplySystemFont(font);
    EXPECT_EQ(font.Name(), messageFont->face);
    EXPECT_LT(messageFont->height, 0);
}

} // namespace
