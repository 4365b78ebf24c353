#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sitemap/name_compare.h"
#include "sitemap/name_table.h"
#include "sitemap/sorted_names.h"

namespace {

struct Named {
    explicit Named(std::string name) : name(std::move(name)) {}
    const std::string& Name() const { return name; }
    std::string name;
};

std::vector<std::string> SortedWalk(const CNameTable<Named>& table) {
    std::vector<std::string> names;
    std::string name;
    while (const Named* next = table.NextSorted(name)) {
        name = next->Name();
        names.push_back(name);
    }
    return names;
}

// Enough names that the hash slots wrap and collide; removals in a random order shift later
// slots back over the holes, and each survivor must stay findable.
TEST(NameTable, FindsEverySurvivorAfterRandomRemovals) {
    CNameTable<Named> table;
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back("n" + std::to_string(i * 7919 % 10007));
    for (const std::string& name : names)
        table.Put(std::make_unique<Named>(name));
    ASSERT_EQ(table.Size(), names.size());

    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    const std::size_t half = names.size() / 2;
    for (std::size_t i = 0; i < half; ++i)
        ASSERT_NE(table.Take(names[i]), nullptr) << names[i];
    for (std::size_t i = 0; i < half; ++i)
        EXPECT_EQ(table.Find(names[i]), nullptr) << names[i];
    for (std::size_t i = half; i < names.size(); ++i) {
        const Named* found = table.Find(names[i]);
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(found->Name(), names[i]);
    }
    EXPECT_EQ(table.Size(), names.size() - half);

    // Put back under an existing name replaces; the count stays.
    table.Put(std::make_unique<Named>(names.back()));
    EXPECT_EQ(table.Size(), names.size() - half);
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(names.back()), nullptr);
}

// The sorted walk compares the first 16 bytes as numbers and the rest by name: names that
// differ only past 16 bytes, only in case, by length, or in bytes above ASCII must come out in
// exactly the order NameOrder gives.
TEST(NameTable, SortedWalkMatchesNameOrderAtTheSixteenByteEdge) {
    const std::vector<std::string> names = {
        "abcdefghijklmnopB",
        "abcdefghijklmnopa",
        "ABCDEFGHIJKLMNOP",
        "abcdefghijklmnop",
        "abcdefghijklmno",
        "abcdefghijklmnoQ",
        "a",
        "A",
        "a\x01",
        "_under",
        "Zeta",
        "zeta2",
        "\xc3\xa9t\xc3\xa9",
        "~tilde",
        "[bracket",
        "abcdefgh",
        "ABCDEFGH",
        "abcdefgh0",
        "file-000001.tar.gz",
        "FILE-000001.tar.GZ",
    };
    CNameTable<Named> table;
    for (const std::string& name : names)
        table.Put(std::make_unique<Named>(name));

    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return NameOrder(a, b) < 0; });
    EXPECT_EQ(SortedWalk(table), expected);

    // A walk that starts from a name the table does not hold resumes at the next one: equal
    // without regard to case, "...oP" sorts between "ABC...OP" and "abc...op".
    const Named* next = table.NextSorted("abcdefghijklmnoP");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Name(), "abcdefghijklmnop");
}

TEST(NameTable, PrefixOrderNeverContradictsNameOrder) {
    const std::vector<std::string> names = {"",
                                            "a",
                                            "a\x01",
                                            "A",
                                            "ab",
                                            "aB",
                                            "b",
                                            "\xff",
                                            "0123456789abcdef",
                                            "0123456789ABCDEF0",
                                            "zzzzzzzz"};
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const int byPrefix = ComparePrefix(NamePrefix(a), NamePrefix(b));
            if (byPrefix != 0) {
                EXPECT_EQ(byPrefix, NameOrder(a, b) < 0 ? -1 : 1) << a << " / " << b;
            }
        }
    }
}

} // namespace
