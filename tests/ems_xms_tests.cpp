#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/memory/ems.hpp"
#include "platform/memory/xms.hpp"

namespace {

constexpr std::size_t kPage = 16384;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

TEST(EmsManagerTest, AbsentManagerFailsEveryCall) {
  EmsManager ems(0);
  EXPECT_FALSE(ems.present());
  std::uint16_t segment = 0;
  std::uint16_t handle = 0;
  EXPECT_NE(ems.pageFrame(segment), 0);
  EXPECT_NE(ems.allocate(1, handle), 0);
  EXPECT_EQ(ems.frame(), nullptr);
}

TEST(EmsManagerTest, PagesKeepTheirBytesAcrossMappings) {
  EmsManager ems(256);
  ASSERT_TRUE(ems.present());
  std::uint16_t segment = 0;
  ASSERT_EQ(ems.pageFrame(segment), 0);
  EXPECT_NE(segment, 0);
  std::uint16_t handle = 0;
  ASSERT_EQ(ems.allocate(3, handle), 0);
  for (std::uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(ems.mapPage(handle, page, 0), 0);
    std::vector<std::uint8_t> bytes = Pattern(kPage, static_cast<std::uint8_t>(page));
    std::memcpy(ems.frame(), bytes.data(), kPage);
  }
  // Read back in another order, through another physical page.
  for (std::uint16_t page : {std::uint16_t{1}, std::uint16_t{0}, std::uint16_t{2}}) {
    ASSERT_EQ(ems.mapPage(handle, page, 3), 0);
    std::vector<std::uint8_t> bytes = Pattern(kPage, static_cast<std::uint8_t>(page));
    EXPECT_EQ(std::memcmp(ems.frame() + 3 * kPage, bytes.data(), kPage), 0) << "page " << page;
  }
  EXPECT_NE(ems.mapPage(handle, 3, 0), 0);  // beyond the allocation
  EXPECT_NE(ems.mapPage(handle, 0, 4), 0);  // no physical page 4
  EXPECT_NE(ems.mapPage(99, 0, 0), 0);      // no such handle
  EXPECT_EQ(ems.release(handle), 0);
  EXPECT_NE(ems.release(handle), 0);
}

TEST(EmsManagerTest, RestoredPageMapShowsTheEarlierPagesAgain) {
  EmsManager ems(256);
  std::uint16_t mine = 0;
  std::uint16_t other = 0;
  ASSERT_EQ(ems.allocate(1, other), 0);
  ASSERT_EQ(ems.allocate(2, mine), 0);
  ASSERT_EQ(ems.mapPage(other, 0, 0), 0);
  std::vector<std::uint8_t> theirs = Pattern(kPage, 42);
  std::memcpy(ems.frame(), theirs.data(), kPage);

  ASSERT_EQ(ems.savePageMap(mine), 0);
  EXPECT_NE(ems.savePageMap(mine), 0);  // one saved context per handle
  for (std::uint16_t page = 0; page < 2; ++page) {
    ASSERT_EQ(ems.mapPage(mine, page, 0), 0);
    std::memset(ems.frame(), 0xEE, kPage);
  }
  ASSERT_EQ(ems.restorePageMap(mine), 0);
  EXPECT_EQ(std::memcmp(ems.frame(), theirs.data(), kPage), 0);
  EXPECT_NE(ems.restorePageMap(mine), 0);  // nothing saved any more
  // The last page written before the restore was kept.
  ASSERT_EQ(ems.mapPage(mine, 1, 1), 0);
  EXPECT_EQ(ems.frame()[kPage], 0xEE);
  EXPECT_EQ(ems.frame()[2 * kPage - 1], 0xEE);
}

TEST(EmsManagerTest, AllocationIsLimitedByTheFreePages) {
  EmsManager ems(64);  // four pages
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  EXPECT_EQ(ems.allocate(5, a), 0x87);  // more than there are
  EXPECT_NE(ems.allocate(0, a), 0);
  ASSERT_EQ(ems.allocate(3, a), 0);
  EXPECT_EQ(ems.allocate(2, b), 0x88);  // more than are free
  ASSERT_EQ(ems.release(a), 0);
  EXPECT_EQ(ems.allocate(4, b), 0);
}

TEST(EmsManagerTest, FaultHookFailsTheChosenFunctionOnly) {
  EmsManager ems(64);
  ems.fault = [](std::uint8_t function) -> std::uint8_t { return function == 0x44 ? 0x80 : 0; };
  std::uint16_t handle = 0;
  ASSERT_EQ(ems.allocate(1, handle), 0);
  EXPECT_EQ(ems.mapPage(handle, 0, 0), 0x80);
  EXPECT_EQ(ems.savePageMap(handle), 0);
}

TEST(XmsDriverTest, AbsentDriverReportsNoMemory) {
  XmsDriver xms(0);
  EXPECT_FALSE(xms.present());
  std::uint8_t error = 0;
  EXPECT_EQ(xms.queryFree(error), 0);
  EXPECT_NE(error, 0);
  std::uint16_t handle = 0;
  EXPECT_FALSE(xms.allocate(1, handle));
}

TEST(XmsDriverTest, LargestFreeBlockShrinksAndGrowsWithAllocations) {
  XmsDriver xms(100);
  std::uint8_t error = 0;
  EXPECT_EQ(xms.queryFree(error), 100);
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  ASSERT_TRUE(xms.allocate(60, a));
  EXPECT_EQ(xms.queryFree(error), 40);
  EXPECT_FALSE(xms.allocate(41, b));
  ASSERT_TRUE(xms.allocate(40, b));
  EXPECT_EQ(xms.queryFree(error), 0);
  EXPECT_TRUE(xms.release(a));
  EXPECT_FALSE(xms.release(a));
  EXPECT_EQ(xms.queryFree(error), 60);
}

TEST(XmsDriverTest, MovesBetweenConventionalMemoryAndBlocks) {
  XmsDriver xms(64);
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  ASSERT_TRUE(xms.allocate(32, first));
  ASSERT_TRUE(xms.allocate(32, second));
  std::vector<std::uint8_t> source = Pattern(20000, 3);
  std::vector<std::uint8_t> back(20000, 0);
  auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };

  ASSERT_TRUE(xms.move({20000, 0, address(source.data()), first, 100}));
  ASSERT_TRUE(xms.move({20000, first, 100, second, 2}));
  ASSERT_TRUE(xms.move({20000, second, 2, 0, address(back.data())}));
  EXPECT_EQ(back, source);

  EXPECT_FALSE(xms.move({3, 0, address(source.data()), first, 0}));          // odd length
  EXPECT_FALSE(xms.move({20000, 0, address(source.data()), first, 20000}));  // past the end
  EXPECT_FALSE(xms.move({2, 0, address(source.data()), 77, 0}));             // no such block
}

TEST(XmsDriverTest, FaultHookFailsTheChosenFunctionOnly) {
  XmsDriver xms(64);
  xms.fault = [](std::uint8_t function) { return function != 0x0B; };
  std::uint16_t handle = 0;
  ASSERT_TRUE(xms.allocate(1, handle));
  std::uint8_t word[2] = {1, 2};
  EXPECT_FALSE(xms.move({2, 0, reinterpret_cast<std::uintptr_t>(word), handle, 0}));
  EXPECT_TRUE(xms.release(handle));
}

}  // namespace
