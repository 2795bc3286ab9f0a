#include "rawengine/processing/ZNRawBase.h"
#include "rawengine/processing/ZNRawFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// Exposes the protected poll.
class ProbeFilter : public ZNRawFilter
{
public:
    using ZNRawFilter::cancelled;
};

TEST(RawBase, CancelFollowsTheStoredPointer)
{
    ProbeFilter filter;
    EXPECT_FALSE(filter.cancelled());
    filter.cancel(nullptr); // nothing stored, nothing given: no effect
    EXPECT_EQ(filter.cancelPtr(), nullptr);
    EXPECT_FALSE(filter.cancelled());

    bool first = false;
    bool second = false;
    filter.setCancelPtr(&first);
    EXPECT_FALSE(filter.cancelled());
    filter.cancel(&second); // replaces the stored pointer, then sets it
    EXPECT_EQ(filter.cancelPtr(), &second);
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);
    EXPECT_TRUE(filter.cancelled());

    filter.setCancelPtr(nullptr);
    EXPECT_FALSE(filter.cancelled());
}

TEST(RawBase, ObjectsSharingOneFlagStopTogether)
{
    bool flag = false;
    ProbeFilter a, b;
    a.setCancelPtr(&flag);
    b.setCancelPtr(&flag);
    // Another thread cancels through one object while this one polls both.
    std::thread canceller([&] { a.cancel(); });
    canceller.join();
    EXPECT_TRUE(flag);
    EXPECT_TRUE(a.cancelled());
    EXPECT_TRUE(b.cancelled());
}

TEST(RawBase, Pin16u)
{
    struct Case {
        long long in;
        std::uint16_t out;
    };
    const Case cases[] = {{-1, 0}, {-70000, 0}, {0, 0}, {1, 1}, {65534, 65534}, {65535, 65535}, {65536, 65535},
                          {70000, 65535}, {1ll << 40, 65535}};
    for (const Case &c : cases)
        EXPECT_EQ(ZNRawBase::pin16u(c.in), c.out) << c.in;
    static_assert(ZNRawBase::pin16u(-1) == 0 && ZNRawBase::pin16u(70000) == 65535);
}

TEST(RawBase, NameAndReferenceCount)
{
    auto *filter = new ZNRawFilter;
    EXPECT_TRUE(filter->objectName().isEmpty());
    filter->setObjectName(QStringLiteral("debayer"));
    EXPECT_EQ(filter->objectName(), QStringLiteral("debayer"));
    EXPECT_EQ(filter->AddRef(), 2);
    EXPECT_EQ(filter->Release(), 1);
    EXPECT_EQ(filter->Release(), 0); // deleted
}

TEST(RawFilter, BuffersSourceAndTime)
{
    ZNRawFilter source, filter;
    EXPECT_EQ(filter.rect(0, 0, 4, 4), nullptr);
    filter.setSource(&source);
    EXPECT_EQ(filter.source(), &source);

    void *buffer = filter.allocate(5, 3, 3, 2);
    ASSERT_NE(buffer, nullptr);
    static_cast<unsigned char *>(buffer)[5 * 3 * 3 * 2 - 1] = 7; // the whole size is usable
    filter.release(buffer);
    filter.release(nullptr);
    EXPECT_EQ(filter.allocate(-1, 3, 1, 1), nullptr);
    EXPECT_EQ(filter.allocate(1 << 30, 1 << 30, 4, 4), nullptr); // too large, not wrapped around

    EXPECT_EQ(filter.time(), 0u);
    filter.enter();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    filter.leave();
    const std::uint64_t once = filter.time();
    EXPECT_GE(once, 3000u);
    EXPECT_LT(once, 3000000u);
    filter.enter();
    filter.leave();
    EXPECT_GE(filter.time(), once); // accumulates
}

} // namespace
