// The host allocator: the account of live blocks and bytes, zero-sized and
// negative requests, and injected failure of the k-th request, which also
// reaches object_alloc.
#include "api_fixture.h"

#include <cstring>

using Memory = ApiTest;

// The account counts the sizes asked for, with no overhead: 100 + 24 gives 124 bytes, and 24
// remain once the first block is freed. Freeing null leaves the account as it was.
TEST_F(Memory, AccountFollowsEveryBlock) {
  const int64_t requests = ovro_sysmem_request_count();
  void *a = sysmem_newptr(100);
  auto *b = static_cast<unsigned char *>(sysmem_newptrclear(24));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before + 2);
  EXPECT_EQ(ovro_sysmem_live_bytes(), bytes_before + 124);
  EXPECT_EQ(ovro_sysmem_request_count(), requests + 2);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(b[i], 0) << "byte " << i;
  }
  sysmem_freeptr(a);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before + 1);
  EXPECT_EQ(ovro_sysmem_live_bytes(), bytes_before + 24);
  sysmem_freeptr(b);
  sysmem_freeptr(nullptr);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
}

// A block of size zero counts as a live block but adds no bytes, and it must be freed like any
// other. A negative size gives null and leaves no block behind.
TEST_F(Memory, ZeroSizeGivesDistinctValidBlocksAndNegativeSizeFails) {
  void *first = sysmem_newptr(0);
  void *second = sysmem_newptrclear(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(ovro_sysmem_live_bytes(), bytes_before);
  sysmem_freeptr(first);
  sysmem_freeptr(second);
  EXPECT_EQ(sysmem_newptr(-1), nullptr);
  EXPECT_EQ(sysmem_newptrclear(-8), nullptr);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
}

// The first free is silent. The repeated one and the one of a local variable each give a console
// message and leave the account alone.
TEST_F(Memory, ForeignOrRepeatedFreeIsRefusedOnTheConsole) {
  void *block = sysmem_newptr(8);
  sysmem_freeptr(block);
  sysmem_freeptr(block);
  int local = 0;
  sysmem_freeptr(&local);
  EXPECT_EQ(console.size(), 2u);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
}

class InjectedFailure : public ApiTest, public ::testing::WithParamInterface<int64_t> {};

// Requests are counted from the moment the failure is set, over both allocating calls together.
// With k = 5, seven requests are made and only the fifth returns null. The refused request still
// adds to the request count.
TEST_P(InjectedFailure, OnlyTheKthRequestFailsOnce) {
  const int64_t k = GetParam();
  const int64_t requests = ovro_sysmem_request_count();
  const int64_t refused = ovro_sysmem_refused_count();
  ovro_sysmem_fail_request(k);
  std::vector<void *> blocks;
  for (int64_t i = 1; i <= k + 2; ++i) {
    void *block = i % 2 == 0 ? sysmem_newptr(16) : sysmem_newptrclear(16);
    if (i == k) {
      EXPECT_EQ(block, nullptr) << "request " << i;
    } else {
      EXPECT_NE(block, nullptr) << "request " << i;
    }
    blocks.push_back(block);
  }
  EXPECT_EQ(ovro_sysmem_request_count(), requests + k + 2);
  EXPECT_EQ(ovro_sysmem_refused_count(), refused + 1);
  // One entry is null, which sysmem_freeptr accepts.
  for (void *block : blocks) {
    sysmem_freeptr(block);
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, InjectedFailure, ::testing::Values(1, 2, 5));

// Zero cancels a failure that is set but has not yet happened.
TEST_F(Memory, FailureCanBeTurnedOff) {
  ovro_sysmem_fail_request(1);
  ovro_sysmem_fail_request(0);
  void *block = sysmem_newptr(4);
  EXPECT_NE(block, nullptr);
  sysmem_freeptr(block);
}

// The first request made while creating a box is the one that fails, so creation gives null. The
// second attempt succeeds because the failure happens once.
TEST_F(Memory, ObjectAllocIsReachedAndAFailedBoxLeavesNothing) {
  ovro_sysmem_fail_request(1);
  EXPECT_EQ(make_probe(), nullptr);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);

  probe *x = make_probe();
  ASSERT_NE(x, nullptr);
  // The growth is exactly one record, so creation keeps no other allocation. The fields below must
  // start as zero and null.
  EXPECT_EQ(ovro_sysmem_live_bytes(), bytes_before + static_cast<int64_t>(sizeof(probe)));
  EXPECT_EQ(x->header.o_class, probe_class());
  EXPECT_EQ(x->count, 0);
  EXPECT_EQ(x->gain, 0.0);
  EXPECT_EQ(x->mode, nullptr);
}
