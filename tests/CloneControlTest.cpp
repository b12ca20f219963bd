/*
 * Tests CloneControl, which makes a copy of a template control a given count of steps away in a
 * direction, with the form as owner. It checks the copy's kind, its place in the tab order, its
 * bounds and tag, and which properties each kind carries over. Most templates sit in the fixture's
 * group box, so the copies land there too.
 */
#include "CloneControl.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class CloneControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetClientSize(344, 200);
        group = new TGroupBox(&form);
        group->SetBounds(0, 0, 344, 104);
    }
    TForm form;
    TGroupBox* group = nullptr;
};

// Declared through TKindOf, so CloneControl can make a copy of this very kind; TUndeclaredButton,
// derived directly, is refused.
class TBitButton : public TKindOf<TBitButton, TButton> {};
class TUndeclaredButton : public TButton {};

TEST_F(CloneControlTest, ACopyIsOfTheTemplatesOwnKind) {
    auto* templ = new TBitButton;
    templ->SetParent(group);
    templ->SetCaption("1");
    TControl* copy = CloneControl(&form, templ, 1, cdLeft);
    EXPECT_NE(dynamic_cast<TBitButton*>(copy), nullptr);
    EXPECT_EQ(copy->Caption(), "1");

    auto* undeclared = new TUndeclaredButton;
    undeclared->SetParent(group);
    EXPECT_THROW(CloneControl(&form, undeclared, 1, cdLeft), std::logic_error)
        << "a kind that would be copied as its base is refused";
}

TEST_F(CloneControlTest, CopiesFollowTheirParentsControlsInTheTabOrder) {
    auto* templ = new TButton(group);
    auto* other = new TButton(&form); // a later control outside the group
    for (int n = 1; n <= 3; ++n)
        CloneControl(&form, templ, n, cdLeft)->SetTag(n);
    std::vector<int32_t> chain;
    // Walks the focus chain from the template, taking the tags of the first four buttons; the
    // default tag 0 marks the template and -1 the later button, so any copy out of place shows.
    for (QWidget* next = templ; chain.size() < 4; next = next->nextInFocusChain())
        if (auto* button = dynamic_cast<TButton*>(next))
            chain.push_back(button == other ? -1 : button->Tag());
    EXPECT_EQ(chain, (std::vector<int32_t>{0, 1, 2, 3}));
    QWidget* afterCopies = templ;
    for (int i = 0; i < 3; ++i)
        afterCopies = afterCopies->nextInFocusChain();
    EXPECT_EQ(afterCopies->nextInFocusChain(), other);
}

TEST_F(CloneControlTest, ButtonKeepsCaptionAndSharedClickHandler) {
    auto* templ = new TButton(group);
    templ->SetBounds(304, 48, 32, 16);
    templ->SetCaption("1");
    templ->SetTag(8);
    templ->SetAnchors(akTop | akRight);
    std::vector<int32_t> clickedTags;
    templ->OnClick = [&](TComponent* sender) { clickedTags.push_back(sender->Tag()); };

    auto* copy = dynamic_cast<TButton*>(CloneControl(&form, templ, 3, cdLeft));
    ASSERT_NE(copy, nullptr);
    // One step is the template's width: 304 - 3 × 32 = 208; the tag grows by the count, 8 + 3 =
    // 11.
    EXPECT_EQ(copy->BoundsRect(), QRect(208, 48, 32, 16));
    EXPECT_EQ(copy->Tag(), 11);
    EXPECT_EQ(copy->Caption(), "1");
    EXPECT_EQ(copy->Anchors(), akTop | akRight);
    EXPECT_EQ(copy->Parent(), group);
    EXPECT_TRUE(copy->objectName().isEmpty());

    form.show();
    QTest::mouseClick(copy, Qt::LeftButton);
    // The shared handler reads the sender's tag, so 11 proves the copy, not the template, was
    // passed.
    EXPECT_EQ(clickedTags, std::vector<int32_t>{11}) << "the copy is the sender";
}

TEST_F(CloneControlTest, LabelKeepsSizingAlignmentLayoutAndCaption) {
    auto* templ = new TLabel(group);
    templ->SetAutoSize(false);
    templ->SetAlignment(TAlignment::RightJustify);
    templ->SetLayout(TTextLayout::Center);
    templ->SetWordWrap(true);
    templ->SetBounds(8, 32, 80, 16);
    templ->SetCaption("Bit A0");

    auto* copy = dynamic_cast<TLabel*>(CloneControl(&form, templ, 2, cdDown));
    ASSERT_NE(copy, nullptr);
    // Downward steps are the height: 32 + 2 × 16 = 64.
    EXPECT_EQ(copy->BoundsRect(), QRect(8, 64, 80, 16));
    EXPECT_FALSE(copy->AutoSize());
    EXPECT_EQ(copy->Alignment(), TAlignment::RightJustify);
    EXPECT_EQ(copy->Layout(), TTextLayout::Center);
    EXPECT_EQ(copy->Caption(), "Bit A0");
    EXPECT_FALSE(copy->wordWrap()) << "word wrap is not copied";
}

TEST_F(CloneControlTest, CountZeroAndUnknownDirectionsStayOnTheTemplate) {
    auto* templ = new TLabel(group);
    templ->SetAutoSize(false);
    templ->SetBounds(304, 32, 32, 16);
    templ->SetTag(5);
    // Directions 4 and 200 leave the bounds but still add the count to the tag (5 + 4 = 9); cdUp 1
    // gives 32 - 16 = 16, cdRight 2 gives 304 + 2 × 32 = 368, and a count of -1 to the left moves
    // right, 304 + 32 = 336, with tag 4.
    const struct {
        int32_t count;
        uint8_t direction;
        QRect bounds;
        int32_t tag;
    } cases[] = {
        {0, cdLeft, {304, 32, 32, 16}, 5},  {4, 4, {304, 32, 32, 16}, 9},
        {4, 200, {304, 32, 32, 16}, 9},     {1, cdUp, {304, 16, 32, 16}, 6},
        {2, cdRight, {368, 32, 32, 16}, 7}, {-1, cdLeft, {336, 32, 32, 16}, 4},
    };
    for (const auto& c : cases) {
        TControl* copy = CloneControl(&form, templ, c.count, c.direction);
        EXPECT_EQ(copy->BoundsRect(), c.bounds) << c.count << " " << int(c.direction);
        EXPECT_EQ(copy->Tag(), c.tag);
    }
}

TEST_F(CloneControlTest, OtherKindsGetTagBoundsAnchorsAlignAndParentOnly) {
    auto* templ = new TRadioButton(group);
    templ->SetBounds(8, 16, 56, 17);
    templ->SetCaption("Input");
    templ->SetTag(2);
    templ->SetAnchors(akLeft | akTop | akRight);
    templ->OnClick = [](TComponent*) {};

    auto* copy = dynamic_cast<TRadioButton*>(CloneControl(&form, templ, 1, cdDown));
    ASSERT_NE(copy, nullptr) << "a copy of the template's own kind";
    EXPECT_EQ(copy->Caption(), "");
    EXPECT_FALSE(copy->OnClick);
    EXPECT_EQ(copy->Tag(), 3);
    // 16 + 17 = 33: one step of the height.
    EXPECT_EQ(copy->BoundsRect(), QRect(8, 33, 56, 17));
    EXPECT_EQ(copy->Anchors(), akLeft | akTop | akRight);
    EXPECT_EQ(copy->Parent(), group);
}

TEST_F(CloneControlTest, ATemplateWithoutParentGivesAnUnshownCopyThatGoesWithItsOwner) {
    TLabel templ;
    templ.SetCaption("x");
    QPointer<QWidget> copy;
    {
        TForm owner;
        // The template has no parent, so the copy has no parent widget and stays hidden.
        copy = CloneControl(&owner, &templ, 1, cdDown)->Widget();
        EXPECT_EQ(copy->parentWidget(), nullptr);
        EXPECT_FALSE(copy->isVisible());
    }
    // Destroying the owner at the end of the block destroys the copy, which the QPointer sees.
    EXPECT_TRUE(copy.isNull());
}

TEST_F(CloneControlTest, TagsWrapInsteadOfOverflowing) {
    auto* templ = new TButton(group);
    templ->SetTag(INT32_MAX);
    // INT32_MAX + 1 wraps to INT32_MIN.
    EXPECT_EQ(CloneControl(&form, templ, 1, cdLeft)->Tag(), INT32_MIN);
}

} // namespace
