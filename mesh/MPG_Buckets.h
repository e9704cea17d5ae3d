#ifndef MPG_BUCKETS_H
#define MPG_BUCKETS_H

#include <vector>

// Items grouped by a key in 0 .. nBuckets-1 into one flat array, by counting: start receives
// nBuckets + 1 offsets and items[start[k] .. start[k+1]) holds the values of key k in the order
// they were visited. forEach(visit) must call visit(key, value) for every item, the same items
// in the same order both times it is called.
template <class T, class ForEach>
void MPG_fillBuckets(int nBuckets, ForEach&& forEach, std::vector<int>& start, std::vector<T>& items) {
    start.assign(static_cast<size_t>(nBuckets) + 1, 0);
    forEach([&](int key, const T&) { ++start[key + 1]; });
    for (int k = 0; k < nBuckets; ++k) start[k + 1] += start[k];
    items.resize(start[nBuckets]);
    std::vector<int> fill(start.begin(), start.end() - 1);
    forEach([&](int key, const T& value) { items[fill[key]++] = value; });
}

#endif
