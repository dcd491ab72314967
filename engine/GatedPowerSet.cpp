#include "engine/GatedPowerSet.h"

#include "engine/MeasurementHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A treap keyed by the power; equal powers share one node with a repeat count, so a
// steady signal holds a handful of nodes however long it runs. 32 bytes, two to a cache
// line and never across one: the walks miss the cache at nearly every node.
struct alignas(32) GatedPowerSet::Node {
    float key = 0.0f;
    uint32_t priority = 0;
    int32_t left = -1;
    int32_t right = -1;
    int32_t repeats = 0;
    // The set mirrors a history, so it never holds more than kHistoryIndexLimit elements.
    int32_t subtreeCount = 0;
    double subtreeSum = 0.0;  // recomputed from the children, never accumulated
};
static_assert(kHistoryIndexLimit < int64_t(1) << 31);

GatedPowerSet::GatedPowerSet() {
    static_assert(sizeof(Node) == 32);
    // Room for the pages of every position a history can hold, so adding a page never
    // moves the page list.
    pages_.reserve(static_cast<size_t>(kHistoryIndexLimit / kPageSize) + 1);
}
GatedPowerSet::~GatedPowerSet() = default;

GatedPowerSet::SparePage::SparePage() : nodes_(std::make_unique<Node[]>(kPageSize)) {}
GatedPowerSet::SparePage::~SparePage() = default;
GatedPowerSet::SparePage::SparePage(SparePage&&) noexcept = default;
GatedPowerSet::SparePage& GatedPowerSet::SparePage::operator=(SparePage&&) noexcept = default;

void GatedPowerSet::AddSparePage(SparePage&& page) {
    if (!page.nodes_ || pages_.size() == pages_.capacity()) return;
    pages_.push_back(std::move(page.nodes_));
    unusedNodes_.store(UnusedNodes() + kPageSize, std::memory_order_relaxed);
}

// Inlined: the walks call these at every node.
[[gnu::always_inline]] inline GatedPowerSet::Node& GatedPowerSet::At(int32_t index) {
    return pages_[static_cast<size_t>(index) >> kPageBits][index & (kPageSize - 1)];
}

[[gnu::always_inline]] inline const GatedPowerSet::Node& GatedPowerSet::At(int32_t index) const {
    return pages_[static_cast<size_t>(index) >> kPageBits][index & (kPageSize - 1)];
}

[[gnu::always_inline]] inline void GatedPowerSet::Prefetch(int32_t index) const {
    if (index >= 0) __builtin_prefetch(&At(index));
}

// Both children are fetched together: the walk goes on into one, and the sums read the
// other (on the way back up, or at once), so their misses overlap.
[[gnu::always_inline]] inline void GatedPowerSet::PrefetchChildren(const Node& node) const {
    Prefetch(node.left);
    Prefetch(node.right);
}

int32_t GatedPowerSet::NewNode(float key) {
    int32_t index;
    if (freeList_ >= 0) {
        index = freeList_;
        freeList_ = At(index).left;
    } else {
        if (nextUnused_ == static_cast<int32_t>(pages_.size()) * kPageSize) {
            pages_.push_back(std::make_unique<Node[]>(kPageSize));
            dryAllocations_.store(DryAllocations() + 1, std::memory_order_relaxed);
            unusedNodes_.store(UnusedNodes() + kPageSize, std::memory_order_relaxed);
        }
        index = nextUnused_++;
        unusedNodes_.store(UnusedNodes() - 1, std::memory_order_relaxed);
    }
    // xorshift32: a fixed seed keeps the tree shape (and so the rounding of the sums)
    // reproducible from run to run.
    randomState_ ^= randomState_ << 13;
    randomState_ ^= randomState_ >> 17;
    randomState_ ^= randomState_ << 5;
    Node& node = At(index);
    node.key = key;
    node.priority = randomState_;
    node.left = node.right = -1;
    node.repeats = 1;
    node.subtreeCount = 1;
    node.subtreeSum = key;
    return index;
}

void GatedPowerSet::FreeNode(int32_t index) {
    At(index).left = freeList_;
    freeList_ = index;
}

[[gnu::always_inline]] inline void GatedPowerSet::Update(int32_t index) {
    Node& node = At(index);
    int64_t count = node.repeats;
    double sum = static_cast<double>(node.key) * node.repeats;
    if (node.left >= 0) {
        count += At(node.left).subtreeCount;
        sum += At(node.left).subtreeSum;
    }
    if (node.right >= 0) {
        count += At(node.right).subtreeCount;
        sum += At(node.right).subtreeSum;
    }
    node.subtreeCount = static_cast<int32_t>(count);
    node.subtreeSum = sum;
}

int32_t GatedPowerSet::RotateRight(int32_t index) {
    const int32_t pivot = At(index).left;
    At(index).left = At(pivot).right;
    At(pivot).right = index;
    Update(index);
    Update(pivot);
    return pivot;
}

int32_t GatedPowerSet::RotateLeft(int32_t index) {
    const int32_t pivot = At(index).right;
    At(index).right = At(pivot).left;
    At(pivot).left = index;
    Update(index);
    Update(pivot);
    return pivot;
}

int32_t GatedPowerSet::InsertAt(int32_t index, float key) {
    if (index < 0) return NewNode(key);
    Node& node = At(index);
    PrefetchChildren(node);
    if (key == node.key) {
        ++node.repeats;
        Update(index);
        return index;
    }
    if (key < node.key) {
        const int32_t child = InsertAt(node.left, key);
        At(index).left = child;
        if (At(child).priority > At(index).priority) return RotateRight(index);
    } else {
        const int32_t child = InsertAt(node.right, key);
        At(index).right = child;
        if (At(child).priority > At(index).priority) return RotateLeft(index);
    }
    Update(index);
    return index;
}

int32_t GatedPowerSet::Merge(int32_t left, int32_t right) {
    if (left < 0) return right;
    if (right < 0) return left;
    if (At(left).priority > At(right).priority) {
        At(left).right = Merge(At(left).right, right);
        Update(left);
        return left;
    }
    At(right).left = Merge(left, At(right).left);
    Update(right);
    return right;
}

int32_t GatedPowerSet::RemoveAt(int32_t index, float key, bool& removed) {
    if (index < 0) return -1;
    Node& node = At(index);
    PrefetchChildren(node);
    if (key == node.key) {
        removed = true;
        if (node.repeats > 1) {
            --node.repeats;
            Update(index);
            return index;
        }
        const int32_t merged = Merge(node.left, node.right);
        FreeNode(index);
        return merged;
    }
    if (key < node.key)
        At(index).left = RemoveAt(node.left, key, removed);
    else
        At(index).right = RemoveAt(node.right, key, removed);
    if (removed) Update(index);
    return index;
}

void GatedPowerSet::NoteInsert(float key) {
    if (!rangeMemo_.valid) return;
    if (rangeMemo_.inserted || std::isnan(key)) {
        rangeMemo_.valid = false;
        return;
    }
    rangeMemo_.inserted = true;
    rangeMemo_.insertedKey = key;
}

void GatedPowerSet::Insert(float power) {
    ++changes_;
    NoteInsert(power);
    root_ = InsertAt(root_, power);
}

bool GatedPowerSet::Remove(float power) {
    rangeMemo_.valid = false;
    bool removed = false;
    root_ = RemoveAt(root_, power, removed);
    if (removed) ++changes_;
    return removed;
}

void GatedPowerSet::Clear() {
    ++changes_;
    rangeMemo_.valid = false;
    root_ = -1;
    freeList_ = -1;
    nextUnused_ = 0;
    unusedNodes_.store(static_cast<int64_t>(pages_.size()) * kPageSize, std::memory_order_relaxed);
}

int64_t GatedPowerSet::Count() const {
    return root_ < 0 ? 0 : At(root_).subtreeCount;
}

GatedPowerSet::Tally GatedPowerSet::All() const {
    if (root_ < 0) return {};
    return {At(root_).subtreeCount, At(root_).subtreeSum};
}

GatedPowerSet::Tally GatedPowerSet::Above(float threshold) const {
    Tally tally;
    int32_t index = root_;
    while (index >= 0) {
        const Node& node = At(index);
        PrefetchChildren(node);
        if (node.key > threshold) {
            tally.count += node.repeats;
            tally.sum += static_cast<double>(node.key) * node.repeats;
            if (node.right >= 0) {
                tally.count += At(node.right).subtreeCount;
                tally.sum += At(node.right).subtreeSum;
            }
            index = node.left;
        } else {
            index = node.right;
        }
    }
    return tally;
}

int64_t GatedPowerSet::CountBelow(float value) const {
    float below, notBelow;
    return CountBelow(value, below, notBelow);
}

int64_t GatedPowerSet::CountBelow(float value, float& below, float& notBelow) const {
    // The walk's last turns to the right and to the left pass the neighbours.
    below = -std::numeric_limits<float>::infinity();
    notBelow = std::numeric_limits<float>::infinity();
    int64_t count = 0;
    int32_t index = root_;
    while (index >= 0) {
        const Node& node = At(index);
        PrefetchChildren(node);
        if (node.key < value) {
            count += node.repeats;
            if (node.left >= 0) count += At(node.left).subtreeCount;
            below = node.key;
            index = node.right;
        } else {
            notBelow = node.key;
            index = node.left;
        }
    }
    return count;
}

float GatedPowerSet::ElementAt(int64_t rank) const {
    if (rank < 0 || rank >= Count()) return 0.0f;
    int32_t index = root_;
    while (index >= 0) {
        const Node& node = At(index);
        PrefetchChildren(node);
        const int64_t leftCount = node.left >= 0 ? At(node.left).subtreeCount : 0;
        if (rank < leftCount) {
            index = node.left;
        } else if (rank < leftCount + node.repeats) {
            return node.key;
        } else {
            rank -= leftCount + node.repeats;
            index = node.right;
        }
    }
    return 0.0f;
}

double GatedPowerSet::RelativeGatedMean(double relativeFactor) const {
    // The same factor: the same bits (a NaN factor never matches and is walked each time).
    if (gatedMeanKnown_ && gatedMeanChanges_ == changes_ && gatedMeanFactor_ == relativeFactor) return gatedMean_;
    const Tally all = All();
    double mean = 0.0;
    if (all.count != 0) {
        const float relative = static_cast<float>(all.Mean() * relativeFactor);
        const Tally gated = Above(std::max(relative, 1e-7f));
        mean = static_cast<float>(gated.Mean());
    }
    gatedMeanKnown_ = true;
    gatedMeanChanges_ = changes_;
    gatedMeanFactor_ = relativeFactor;
    gatedMean_ = mean;
    return mean;
}

GatedPowerSet::RangePowers GatedPowerSet::NearestRankRange(double relativeFactor) {
    RangePowers result;
    const Tally all = All();
    RangeMemo memo = rangeMemo_;
    rangeMemo_.valid = false;
    if (all.count == 0) return result;
    const int64_t n = all.count;
    const float gate = std::max(static_cast<float>(all.Mean() * relativeFactor), 1e-7f);

    // The remembered gate's count and neighbours with the one insert since taken in.
    if (memo.valid && memo.inserted) {
        const float key = memo.insertedKey;
        if (key < memo.gate) {
            ++memo.countBelowGate;
            memo.belowGate = std::max(memo.belowGate, key);
        } else {
            memo.notBelowGate = std::min(memo.notBelowGate, key);
        }
    }
    // No element lies between the remembered gate and this one: the same elements are below.
    int64_t first;
    float belowGate, notBelowGate;
    if (memo.valid && memo.belowGate < gate && gate <= memo.notBelowGate) {
        first = memo.countBelowGate;
        belowGate = memo.belowGate;
        notBelowGate = memo.notBelowGate;
    } else {
        first = CountBelow(gate, belowGate, notBelowGate);
    }
    const int64_t countBelowGate = first;
    if (first >= n) first = n - 1;
    // Nearest rank over [first, n - 1]; std::round rounds halves away from zero.
    const auto limit = [n](double x) {
        return std::clamp<int64_t>(static_cast<int64_t>(std::round(x)), -1, n - 1);
    };
    const int64_t lowIndex = limit(0.1 * static_cast<double>(n - 1) + 0.9 * static_cast<double>(first));
    const int64_t highIndex =
        limit(0.95 * static_cast<double>(n - 1) + 0.050000000000000044 * static_cast<double>(first));
    if (lowIndex < 0 || highIndex < 0) return result;
    // An element keeps its rank when the insert went above it (or equal to it), and moves
    // one rank up when the insert went below it (or equal to it).
    const auto element = [&](int64_t rank, int64_t rememberedRank, float remembered) {
        if (memo.valid) {
            if (!memo.inserted && rank == rememberedRank) return remembered;
            if (memo.inserted && rank == rememberedRank && memo.insertedKey >= remembered) return remembered;
            if (memo.inserted && rank == rememberedRank + 1 && memo.insertedKey <= remembered) return remembered;
        }
        return ElementAt(rank);
    };
    result.valid = true;
    result.low = element(lowIndex, memo.lowRank, memo.low);
    result.high = element(highIndex, memo.highRank, memo.high);
    rangeMemo_ = {true, false, 0.0f, gate, countBelowGate, belowGate, notBelowGate, lowIndex, highIndex, result.low,
                  result.high};
    return result;
}
