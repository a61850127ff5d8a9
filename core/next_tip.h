#pragma once
// The rules that choose which tip comes next: in order or at random, and
// the position shown for an index that lies outside the list.

#include <QtGlobal>

#include <functional>
#include <random>
#include <utility>

namespace quenrith {

// The next position at random: floor(r * count + 1) in double precision,
// r in [0, 1). A count of 0 gives 1.
qint32 nextRandomIndex(float r, qint32 count);

// The next position in order: one past `current`, and back to 1 past the
// end. With tips loaded any position outside the list goes to 1 as well, and
// so does the step past the largest 32-bit value; with no tips the index may
// stay at 0 or below.
qint32 nextOrderedIndex(qint32 current, qint32 count);

// The position the display shows for `index`: the index itself when it lies
// in the list, else 1 (past the end). Meaningless for an empty list.
qint32 displayIndex(qint32 index, qint32 count);

// Uniform single-precision values in [0, 1). Seeded from the clock when the
// main window loads; tests seed it, or replace it with their own values.
class TipRandom
{
public:
    void seedFromClock();
    void seed(quint32 value) { m_engine.seed(value); }
    // Replaces the generator (tests); an empty function restores it.
    void setOverride(std::function<float()> source) { m_override = std::move(source); }
    float next();

private:
    std::mt19937 m_engine{5489u};
    std::function<float()> m_override;
};

} // namespace quenrith
