/*
 * Checks, case by case, which tunable string hugePageTunables returns for a current tunable
 * setting and a kernel huge-page mode line, or that it returns nothing when no restart is wanted.
 */
#include "app/huge_page_malloc.h"

#include <gtest/gtest.h>

namespace {

TEST(HugePageMalloc, RestartsOnlyWhenTheKernelOffersHugePagesAndTheTunableIsUnset) {
    const struct {
        const char* current;
        const char* modes;
        // Empty when no restart is expected; otherwise the whole new string, with an unrelated
        // tunable already set kept first and joined to the new one by ':'.
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, "always [madvise] never\n", "glibc.malloc.hugetlb=1"},
        {nullptr, "[always] madvise never\n", "glibc.malloc.hugetlb=1"},
        {"", "always [madvise] never\n", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "always [madvise] never\n", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "always [madvise] never\n", std::nullopt},  // the user's choice
        {"glibc.malloc.hugetlb=1", "always [madvise] never\n", std::nullopt},  // already restarted
        {nullptr, "always madvise [never]\n", std::nullopt},
        {nullptr, "", std::nullopt},  // no such file: a kernel without them
    };
    for (const auto& c : cases) {
        // A null current value is shown as "(unset)" so that failures can tell it apart from an
        // empty one.
        SCOPED_TRACE(std::string(c.current ? c.current : "(unset)") + " / " + c.modes);
        EXPECT_EQ(hugePageTunables(c.current, c.modes), c.expected);
    }
}

}  // namespace
