#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "MPG_IndexedHeap.h"

namespace {

MPG_IndexedHeap makeHeap(int capacity) {
    return MPG_IndexedHeap(smp::_smpFloatLess, smp::_smpFloatEqual, capacity);
}

std::vector<int> popAll(MPG_IndexedHeap& heap) {
    std::vector<int> ids;
    for (int id = heap.pop(); id >= 0; id = heap.pop()) ids.push_back(id);
    return ids;
}

} // namespace

TEST(MPG_IndexedHeap, PopsByKeyThenById) {
    struct Case {
        std::vector<float> keys;
        std::vector<int> popped;
    };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{5, 5, 5}, {0, 1, 2}},
        {{2, 2, 1}, {2, 0, 1}},
        {{4, 0, 4, 0}, {1, 3, 0, 2}},
    };
    for (int capacity : {0, 2, 16}) {
        for (const Case& c : cases) {
            MPG_IndexedHeap heap = makeHeap(capacity);
            for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(heap.push(c.keys[i]), static_cast<int>(i));
            EXPECT_EQ(popAll(heap), c.popped) << "capacity " << capacity;
            EXPECT_EQ(heap.pop(), -1);
        }
    }
}

TEST(MPG_IndexedHeap, IdsAreRecycledAndSizeCountsIds) {
    MPG_IndexedHeap empty = makeHeap(0);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.push(7.0f), 0);
    EXPECT_EQ(empty.size(), 1);

    MPG_IndexedHeap heap = makeHeap(4);
    EXPECT_EQ(heap.size(), 4);
    EXPECT_EQ(heap.push(3.0f), 0);
    EXPECT_EQ(heap.push(1.0f), 1);
    EXPECT_EQ(heap.push(2.0f), 2);
    const int x = heap.pop();
    EXPECT_EQ(x, 1);
    EXPECT_EQ(heap.push(9.0f), x);
    EXPECT_EQ(heap.size(), 4);
    EXPECT_EQ(heap.getNumberOfQueued(), 3);

    // A popped id that was not pushed again: remove changes nothing.
    const int y = heap.pop(); // id 2, key 2
    EXPECT_EQ(y, 2);
    heap.remove(y);
    heap.remove(-1);
    heap.remove(heap.size());
    EXPECT_FALSE(heap.isQueued(y));
    EXPECT_EQ(heap.getNumberOfQueued(), 2);
    EXPECT_EQ(popAll(heap), (std::vector<int>{0, 1}));
}

TEST(MPG_IndexedHeap, RemovalRestoresOrderUpwardsToo) {
    // Keys 0,3,1,4,5,6,2 as ids 0..6: removing id 3 moves key 2 under key 3's parent, where
    // it must rise, or the next pops would return key 3 before key 2.
    MPG_IndexedHeap heap = makeHeap(7);
    const float keys[] = {0, 3, 1, 4, 5, 6, 2};
    for (float k : keys) heap.push(k);
    heap.remove(3);
    std::vector<float> popped;
    for (int id = heap.pop(); id >= 0; id = heap.pop()) popped.push_back(keys[id]);
    EXPECT_EQ(popped, (std::vector<float>{0, 1, 2, 3, 5, 6}));
}

TEST(MPG_IndexedHeap, RemovalRestoresOrderInLargerHeap) {
    const float keys[] = {1, 10, 2, 11, 12, 3, 5, 13, 14, 15, 16, 6, 7};
    MPG_IndexedHeap heap = makeHeap(0);
    for (float k : keys) heap.push(k);
    heap.remove(3); // key 11
    std::vector<float> popped;
    for (int id = heap.pop(); id >= 0; id = heap.pop()) popped.push_back(keys[id]);
    std::vector<float> expected(std::begin(keys), std::end(keys));
    expected.erase(expected.begin() + 3);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(popped, expected);
}

TEST(MPG_IndexedHeap, MatchesSortedReferenceUnderMixedOperations) {
    std::mt19937 rng(12345);
    for (int capacity : {0, 64}) {
        MPG_IndexedHeap heap = makeHeap(capacity);
        std::map<int, float> queued; // id -> key
        for (int step = 0; step < 20000; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 4) {
                // Few distinct keys so ties are frequent.
                const float key = static_cast<float>(rng() % 50);
                const int id = heap.push(key);
                ASSERT_EQ(queued.count(id), 0u);
                queued[id] = key;
            } else if (op < 6) {
                const int id = heap.pop();
                if (queued.empty()) {
                    ASSERT_EQ(id, -1);
                    continue;
                }
                auto best = queued.begin();
                for (auto it = queued.begin(); it != queued.end(); ++it)
                    if (it->second < best->second) best = it;
                ASSERT_EQ(id, best->first) << "step " << step;
                queued.erase(best);
            } else if (op < 8) {
                const int id = static_cast<int>(rng() % static_cast<unsigned>(heap.size() + 2)) - 1;
                heap.remove(id);
                queued.erase(id);
            } else if (!queued.empty()) {
                // A key change, as the simplifier does it: remove, then push with the new key.
                auto it = queued.begin();
                std::advance(it, static_cast<long>(rng() % queued.size()));
                heap.remove(it->first);
                queued.erase(it);
                const float key = static_cast<float>(rng() % 50);
                const int id = heap.push(key);
                queued[id] = key;
            }
            ASSERT_EQ(heap.getNumberOfQueued(), static_cast<int>(queued.size()));
        }
        for (const auto& [id, key] : queued) {
            ASSERT_TRUE(heap.isQueued(id));
            EXPECT_EQ(heap.getKey(id), key);
        }
        std::vector<std::pair<float, int>> rest;
        for (const auto& [id, key] : queued) rest.emplace_back(key, id);
        std::sort(rest.begin(), rest.end());
        for (const auto& [key, id] : rest) ASSERT_EQ(heap.pop(), id);
        EXPECT_EQ(heap.pop(), -1);
    }
}
