#pragma once
// The program ends when none of its windows exists any more, shown or not.
// Each form counts itself while it exists; the start-up sequence holds the
// program open while it waits with no window of its own.

namespace quenrith {

class ProgramLifetime
{
public:
    static void formCreated();
    static void formDestroyed();
    static void hold();
    static void release();
    // Forms and holds alive now (tests check that nothing unseen lingers).
    static int liveCount();
};

} // namespace quenrith
