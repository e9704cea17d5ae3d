/*
 * Exercises a priority queue that hands out an integer id per key, pops the smallest key first and
 * breaks ties by the smaller id. Ids of popped or removed entries are used again, so both the
 * order and the exact ids are checked. Short fixed cases come first; then long pseudo-random runs
 * apply the same operations to the heap and to a simple model built on std::map, comparing after
 * the steps. The heap may treat pushes before the first pop as a bulk start, so tests cover both
 * that phase and mixed use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "MPG_IndexedHeap.h"

namespace {

MPG_IndexedHeap makeHeap(int capacity) {
    return MPG_IndexedHeap(smp::_smpFloatLess, smp::_smpFloatEqual, capacity);
}

// Empties the heap, since -1 is the answer of pop when nothing is queued. The loop relies on valid
// ids never being negative.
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
    // Capacities 0 and 2 force the heap to grow during the three or four pushes, while 16 leaves
    // room. The ids must count up from 0 in each case.
    for (int capacity : {0, 2, 16}) {
        for (const Case& c : cases) {
            MPG_IndexedHeap heap = makeHeap(capacity);
            for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(heap.push(c.keys[i]), static_cast<int>(i));
            EXPECT_EQ(popAll(heap), c.popped) << "capacity " << capacity;
            EXPECT_EQ(heap.pop(), -1);
        }
    }
}

// The size is the number of ids that exist, queued or not: a heap made with capacity 4 reports 4
// before the first push, and a push beyond the capacity raises it.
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
    // The id freed by the pop is given out again before the unused id 3, so the size stays 4 while
    // three entries are queued.
    EXPECT_EQ(heap.push(9.0f), x);
    EXPECT_EQ(heap.size(), 4);
    EXPECT_EQ(heap.getNumberOfQueued(), 3);

    // A popped id that was not pushed again: remove changes nothing.
    const int y = heap.pop(); // id 2, key 2
    EXPECT_EQ(y, 2);
    // Removing a free id, -1 or an id just past the end must do nothing. A free id recorded twice
    // could later be handed to two entries at once.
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
    // Nothing is freed during the pushes, so ids equal positions in keys and a popped id leads
    // straight back to its key.
    std::vector<float> popped;
    for (int id = heap.pop(); id >= 0; id = heap.pop()) popped.push_back(keys[id]);
    EXPECT_EQ(popped, (std::vector<float>{0, 1, 2, 3, 5, 6}));
}

TEST(MPG_IndexedHeap, RemovalRestoresOrderInLargerHeap) {
    const float keys[] = {1, 10, 2, 11, 12, 3, 5, 13, 14, 15, 16, 6, 7};
    MPG_IndexedHeap heap = makeHeap(0);
    for (float k : keys) heap.push(k);
    // The keys are already in binary heap order. In that layout the last key, 7, fills the place
    // of 11 below the parent 10, so it has to move up rather than down.
    heap.remove(3); // key 11
    std::vector<float> popped;
    for (int id = heap.pop(); id >= 0; id = heap.pop()) popped.push_back(keys[id]);
    std::vector<float> expected(std::begin(keys), std::end(keys));
    expected.erase(expected.begin() + 3);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(popped, expected);
}

TEST(MPG_IndexedHeap, MatchesSortedReferenceUnderMixedOperations) {
    // The fixed seed makes the generator produce the same sequence on each run, so a failing step
    // number can be reproduced.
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
                // An id still in use must not be handed out again, or two entries would share it.
                ASSERT_EQ(queued.count(id), 0u);
                queued[id] = key;
            } else if (op < 6) {
                const int id = heap.pop();
                if (queued.empty()) {
                    ASSERT_EQ(id, -1);
                    continue;
                }
                // The map runs through ids in ascending order and the strict comparison keeps the
                // earlier one, so equal keys resolve to the smallest id, as the heap must do.
                auto best = queued.begin();
                for (auto it = queued.begin(); it != queued.end(); ++it)
                    if (it->second < best->second) best = it;
                ASSERT_EQ(id, best->first) << "step " << step;
                queued.erase(best);
            } else if (op < 8) {
                // The range runs from -1 to size inclusive: with size 64, the remainder is 0 to 65
                // and the id -1 to 64. Both ends lie just outside the valid ids, and free ids come
                // up too.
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
                // The new id is recorded as returned and need not be tied to the old one by the
                // caller.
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
        // With the key first in the pair, sorting gives exactly the expected order of pops: by
        // key, then by id.
        for (const auto& [id, key] : queued) rest.emplace_back(key, id);
        std::sort(rest.begin(), rest.end());
        for (const auto& [key, id] : rest) ASSERT_EQ(heap.pop(), id);
        EXPECT_EQ(heap.pop(), -1);
    }
}

namespace {

// The heap's contract written out plainly: a queue of (key, id) taken smallest first, a stack
// of freed ids, and fresh ids counted up from the ones made at construction.
struct ReferenceHeap {
    // made is what size must report, and fresh is the next id never given out. With capacity 2,
    // the ids 0 and 1 leave made at 2, and the third fresh id, 2, raises it to 3.
    std::map<int, float> queued;
    std::vector<int> freed;
    int made;
    int fresh = 0;
    explicit ReferenceHeap(int capacity) : made(capacity) {}
    int push(float key) {
        int id;
        // The id freed last is reused first, and fresh ids are taken only when no freed one is
        // left.
        if (!freed.empty()) {
            id = freed.back();
            freed.pop_back();
        } else {
            id = fresh++;
            if (id >= made) made = id + 1;
        }
        queued[id] = key;
        return id;
    }
    // The smallest (key, id) other than skip.
    int first(int skip = -1) const {
        // Passing the best id as skip gives the second best. On an empty queue the inner call
        // returns -1, which skips nothing, and the result is again -1.
        int best = -1;
        for (const auto& [id, key] : queued)
            if (id != skip && (best < 0 || key < queued.at(best))) best = id;
        return best;
    }
    int pop() {
        const int id = first();
        if (id >= 0) remove(id);
        return id;
    }
    void remove(int id) {
        // An id is put on the freed stack only if it was queued, so repeated or unknown removals
        // leave the stack unchanged.
        if (queued.erase(id) > 0) freed.push_back(id);
    }
};

} // namespace

// A level's edges are pushed all at once before the first pop, and then pushed, popped and
// removed in any mixture; ids and order must follow the contract throughout.
TEST(MPG_IndexedHeap, BulkStartThenMixedOperationsFollowTheContract) {
    struct Case {
        int capacity;
        int bulk;
        int keyRange; // small ranges make ties frequent
    };
    // The cases cover no bulk at all, a bulk that fits the capacity, with very few distinct keys,
    // and bulks that outgrow it, such as 300 pushes into 100.
    const Case cases[] = {{0, 0, 50}, {64, 40, 5}, {2000, 1500, 3}, {100, 300, 1000}, {0, 700, 20}};
    std::mt19937 rng(777);
    for (const Case& c : cases) {
        MPG_IndexedHeap heap = makeHeap(c.capacity);
        ReferenceHeap ref(c.capacity);
        auto key = [&]() { return static_cast<float>(rng() % static_cast<unsigned>(c.keyRange)) * 0.5f; };
        for (int k = 0; k < c.bulk; ++k) {
            const float x = key();
            ASSERT_EQ(heap.push(x), ref.push(x));
        }
        ASSERT_EQ(heap.size(), ref.made);
        // Keys are read back before the first pop, while the heap may still be in its bulk phase.
        for (const auto& [id, x] : ref.queued) ASSERT_EQ(heap.getKey(id), x);
        for (int step = 0; step < 6000; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 3) {
                const float x = key();
                ASSERT_EQ(heap.push(x), ref.push(x)) << "step " << step;
            } else if (op < 6) {
                // Both peeks come before the pop, which changes their answers. They must not alter
                // the heap themselves, or the pop that follows would differ from the model.
                ASSERT_EQ(heap.peek(), ref.first()) << "step " << step;
                ASSERT_EQ(heap.peekSecond(), ref.first(ref.first())) << "step " << step;
                ASSERT_EQ(heap.pop(), ref.pop()) << "step " << step;
            } else if (op < 8) {
                const int id = static_cast<int>(rng() % static_cast<unsigned>(heap.size() + 2)) - 1;
                ASSERT_EQ(heap.isQueued(id), ref.queued.count(id) == 1);
                heap.remove(id);
                ref.remove(id);
            } else {
                // Removals and pushes in one call, as around a collapse: some ids repeated or not
                // queued, fewer or more keys than removals.
                std::vector<int> removed;
                const int n = static_cast<int>(rng() % 8);
                for (int k = 0; k < n; ++k)
                    removed.push_back(static_cast<int>(rng() % static_cast<unsigned>(heap.size() + 2)) - 1);
                // The repeated id is already gone when it is met the second time, so it must not
                // be freed twice.
                if (n > 2) removed.push_back(removed[1]);
                std::vector<float> keys(rng() % 8);
                for (float& x : keys) x = key();
                // The value -2 is neither a valid id nor the heap's -1, so a slot that replace
                // leaves unwritten fails the comparison.
                std::vector<int> ids(keys.size(), -2);
                heap.replace(removed.data(), static_cast<int>(removed.size()), keys.data(),
                             static_cast<int>(keys.size()), ids.data());
                // The removals are applied in order before any push. This fixes which ids the new
                // keys get: the one freed last goes to the first key.
                for (int id : removed) ref.remove(id);
                for (size_t j = 0; j < keys.size(); ++j) ASSERT_EQ(ids[j], ref.push(keys[j])) << "step " << step;
            }
            ASSERT_EQ(heap.getNumberOfQueued(), static_cast<int>(ref.queued.size()));
            ASSERT_EQ(heap.size(), ref.made);
        }
        while (!ref.queued.empty()) ASSERT_EQ(heap.pop(), ref.pop());
        EXPECT_EQ(heap.pop(), -1);
        EXPECT_EQ(heap.peek(), -1);
    }
}

// -0 equals +0 (ties by id), and NaN keys, which have no place in a comparison, come last by id.
TEST(MPG_IndexedHeap, SignedZeroAndNaNKeys) {
    for (bool bulk : {true, false}) {
        MPG_IndexedHeap heap = makeHeap(0);
        if (!bulk) {
            // Popping the empty heap changes no entries but counts as the first pop, so the pushes
            // below take the ordinary path instead of the bulk one.
            EXPECT_EQ(heap.pop(), -1); // ends the bulk start
        }
        const float keys[] = {0.0f, std::nanf(""), -0.0f, 1.0f, -std::nanf(""), 0.0f, -1.0f,
                              std::numeric_limits<float>::infinity()};
        for (float k : keys) heap.push(k);
        // Id 6 has key -1; ids 0, 2 and 5 are zeros of either sign and tie. Then come 1 and
        // infinity, and the NaN ids 1 and 4 last, whatever their sign.
        EXPECT_EQ(popAll(heap), (std::vector<int>{6, 0, 2, 5, 3, 7, 1, 4})) << "bulk " << bulk;
    }
}
