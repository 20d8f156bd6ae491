// Which host-name lookups run, which are shared and which are refused.
#include "sources/rig/host_lookup_table.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<HostLookupEntry> fresh() { return std::make_shared<HostLookupEntry>(); }

HostLookupJoin join(HostLookupTable& table, const std::wstring& name,
                    std::shared_ptr<HostLookupEntry>& entry) {
    return joinHostLookup(table, name, fresh(), entry);
}

TEST(HostLookupTable, ARunningLookupIsSharedByNameAndLeftRunningWhenNobodyWaits) {
    HostLookupTable table;
    std::shared_ptr<HostLookupEntry> first, second, third;
    EXPECT_EQ(join(table, L"shack-pc", first), HostLookupJoin::kStarted);
    EXPECT_EQ(join(table, L"SHACK-PC", second), HostLookupJoin::kShared);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->waiting, 2);
    leaveHostLookup(*first);
    leaveHostLookup(*second);
    // Abandoned, but its thread still runs: it stays outstanding, and a later ask shares it.
    EXPECT_EQ(first->waiting, 0);
    ASSERT_EQ(table.running.size(), 1u);
    EXPECT_EQ(join(table, L"shack-pc", third), HostLookupJoin::kShared);
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->waiting, 1);
}

TEST(HostLookupTable, AtMostFourOutstandingAbandonedOnesIncluded) {
    HostLookupTable table;
    std::shared_ptr<HostLookupEntry> entries[4];
    const wchar_t* names[] = {L"a.example", L"b.example", L"c.example", L"d.example"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(join(table, names[i], entries[i]), HostLookupJoin::kStarted) << i;
        leaveHostLookup(*entries[i]);
    }
    std::shared_ptr<HostLookupEntry> fifth;
    EXPECT_EQ(join(table, L"e.example", fifth), HostLookupJoin::kFull);
    EXPECT_EQ(fifth, nullptr);
    EXPECT_EQ(table.running.size(), 4u);
    // A name already outstanding is still shared when the table is full.
    std::shared_ptr<HostLookupEntry> again;
    EXPECT_EQ(join(table, L"c.example", again), HostLookupJoin::kShared);
    EXPECT_EQ(again, entries[2]);

    // An answer frees a place, and so does a lookup whose thread never started.
    answerHostLookup(table, *entries[0], 11001, 0);
    EXPECT_EQ(join(table, L"e.example", fifth), HostLookupJoin::kStarted);
    EXPECT_EQ(join(table, L"f.example", fifth), HostLookupJoin::kFull);
    dropHostLookup(table, *entries[1]);
    EXPECT_EQ(join(table, L"f.example", fifth), HostLookupJoin::kStarted);
}

TEST(HostLookupTable, AnAnswerGoesToTheWaitersAndIsNotKeptForTheNextAsk) {
    const struct {
        int error;
        uint32_t address;
        uint32_t kept;
    } cases[] = {
        {0, 0x0100007F, 0x0100007F},
        {11001, 0x0100007F, 0},  // not found: no address, whatever came with it
        {10060, 0, 0},
    };
    for (const auto& c : cases) {
        HostLookupTable table;
        std::shared_ptr<HostLookupEntry> entry, next;
        ASSERT_EQ(join(table, L"rig.example", entry), HostLookupJoin::kStarted);
        answerHostLookup(table, *entry, c.error, c.address);
        EXPECT_TRUE(entry->answered) << c.error;
        EXPECT_EQ(entry->error, c.error);
        EXPECT_EQ(entry->address, c.kept);
        EXPECT_TRUE(table.running.empty());
        // Found or not, the next ask looks again: a name may resolve later, or move.
        EXPECT_EQ(join(table, L"rig.example", next), HostLookupJoin::kStarted) << c.error;
        EXPECT_NE(next, entry);
        EXPECT_FALSE(next->answered);
    }
}

}  // namespace
