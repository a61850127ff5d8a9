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
    // The last form or hold has gone: the program is on its way out and
    // nothing brings it back.
    static bool ending();
};

} // namespace quenrith
