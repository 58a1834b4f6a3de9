/*
 * Checks Region's banded rectangle lists: combining two rectangles by each operation, building
 * from a list, point and rectangle hit tests, offset, copying and equality. Expected rectangles
 * are given in band order, top band first and left to right within a band, and are compared as
 * exact sequences.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/region.h"

using namespace qelto::platform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// One table row: two operand rectangles, the operation, the kind that combine must both return and
// leave stored, and the rectangles expected in band order. The name becomes the test's suffix.
struct CombineCase {
  const char* name;
  Rect a, b;
  RegionOp op;
  RegionKind kind;
  std::vector<Rect> rects;
};

class Combine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combine, GivesTheBandedRectangles) {
  const CombineCase& c = GetParam();
  Region r;
  EXPECT_EQ(r.combine(Region(c.a), Region(c.b), c.op), c.kind);
  EXPECT_EQ(r.kind(), c.kind);
  // For Or the bands work out as follows: y 0–2 holds only A, giving (0,0,4,2); in y 2–4 the spans
  // 0–4 and 2–6 join into 0–6; y 4–6 holds only B, giving (2,4,6,6).
  EXPECT_THAT(r.rects(), ElementsAreArray(c.rects));
}

// A = (0,0)-(4,4) and B = (2,2)-(6,6) overlap in (2,2)-(4,4).
INSTANTIATE_TEST_SUITE_P(
    HandWorked, Combine,
    ::testing::Values(
        CombineCase{"And", {0, 0, 4, 4}, {2, 2, 6, 6}, RegionOp::And, RegionKind::Simple, {{2, 2, 4, 4}}},
        CombineCase{"Or",
                    {0, 0, 4, 4},
                    {2, 2, 6, 6},
                    RegionOp::Or,
                    RegionKind::Complex,
                    {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        CombineCase{
            "Diff", {0, 0, 4, 4}, {2, 2, 6, 6}, RegionOp::Diff, RegionKind::Complex, {{0, 0, 4, 2}, {0, 2, 2, 4}}},
        CombineCase{"Xor",
                    {0, 0, 4, 4},
                    {2, 2, 6, 6},
                    RegionOp::Xor,
                    RegionKind::Complex,
                    {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}},
        CombineCase{"Copy", {0, 0, 4, 4}, {2, 2, 6, 6}, RegionOp::Copy, RegionKind::Simple, {{0, 0, 4, 4}}},
        CombineCase{"DisjointAnd", {0, 0, 2, 2}, {5, 5, 6, 6}, RegionOp::And, RegionKind::Null, {}},
        CombineCase{"AdjacentOrMerges", {0, 0, 2, 2}, {2, 0, 5, 2}, RegionOp::Or, RegionKind::Simple, {{0, 0, 5, 2}}},
        CombineCase{"DiffOfItselfIsEmpty", {0, 0, 2, 2}, {0, 0, 2, 2}, RegionOp::Diff, RegionKind::Null, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The destination may also be an operand. Diff first leaves (0,0,4,4) minus (2,0,4,4), which is
// (0,0,2,4), and Xor of that region with itself then empties it.
TEST(Region, CombineMayUseItselfAsOperand) {
  Region r(Rect{0, 0, 4, 4});
  r.combine(r, Region(Rect{2, 0, 4, 4}), RegionOp::Diff);
  EXPECT_THAT(r.rects(), ElementsAre(Rect{0, 0, 2, 4}));
  r.combine(r, r, RegionOp::Xor);
  EXPECT_TRUE(r.isEmpty());
}

// (5,5,5,9) has no width and is dropped. The first two rows share the span 0–3 and touch at y 1,
// so they merge into (0,0,3,2). A rectangle whose right and bottom lie before its left and top
// also gives Null.
TEST(Region, FromRectsSkipsEmptyOnesAndMergesRows) {
  Rect rows[] = {{0, 0, 3, 1}, {0, 1, 3, 2}, {5, 5, 5, 9}, {1, 2, 2, 3}};
  Region r = Region::fromRects(rows);
  EXPECT_THAT(r.rects(), ElementsAre(Rect{0, 0, 3, 2}, Rect{1, 2, 2, 3}));
  EXPECT_EQ(r.bounds(), (Rect{0, 0, 3, 3}));
  EXPECT_EQ(Region::fromRects({}).kind(), RegionKind::Null);
  EXPECT_EQ(Region(Rect{3, 3, 1, 1}).kind(), RegionKind::Null);
}

// Right and bottom edges are exclusive. (1,1,5,5) reaches both parts, (2,2,4,4) falls in the gap
// between them, and an empty rectangle intersects nothing.
TEST(Region, PointAndRectangleTests) {
  Rect parts[] = {{0, 0, 2, 2}, {4, 4, 6, 6}};
  Region r = Region::fromRects(parts);
  EXPECT_TRUE(r.contains({0, 0}));
  EXPECT_TRUE(r.contains({1, 1}));
  EXPECT_FALSE(r.contains({2, 2})) << "right and bottom edges are outside";
  EXPECT_FALSE(r.contains({3, 3}));
  EXPECT_TRUE(r.intersects({1, 1, 5, 5}));
  EXPECT_FALSE(r.intersects({2, 2, 4, 4}));
  EXPECT_FALSE(r.intersects({0, 0, 0, 0}));
}

TEST(Region, OffsetMovesEveryRectangle) {
  Rect parts[] = {{0, 0, 2, 2}, {4, 4, 6, 6}};
  Region r = Region::fromRects(parts);
  r.offset(10, -3);
  // With an offset of (10,-3), (0,0,2,2) becomes (10,-3,12,-1), and the bounds move by the same
  // amount.
  EXPECT_THAT(r.rects(), ElementsAre(Rect{10, -3, 12, -1}, Rect{14, 1, 16, 3}));
  EXPECT_EQ(r.bounds(), (Rect{10, -3, 16, 3}));
}

TEST(Region, CopiesAreIndependentAndCompareByPixels) {
  Region a(Rect{0, 0, 2, 2});
  Region b = a;
  b.offset(1, 0);
  EXPECT_FALSE(a == b);
  Rect halves[] = {{0, 0, 1, 2}, {1, 0, 2, 2}};
  // Two adjacent halves cover the same pixels as a, so they compare equal.
  EXPECT_TRUE(a == Region::fromRects(halves));
  Region moved = std::move(b);
  EXPECT_EQ(moved.bounds(), (Rect{1, 0, 3, 2}));
  EXPECT_TRUE(Region().bounds().isEmpty());
}

}  // namespace
