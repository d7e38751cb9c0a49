#pragma once

namespace couchwave::test {

// Holds every preferences writer thread of this process where it stands, as a stalled disk
// would: a write handed to a store meanwhile waits, unfinished, until release() (or the end
// of the object). Made before the write is asked for, so the writer is idle when it stops.
class StalledStoreWriters
{
public:
    StalledStoreWriters();
    ~StalledStoreWriters();
    StalledStoreWriters(const StalledStoreWriters&) = delete;
    StalledStoreWriters& operator=(const StalledStoreWriters&) = delete;

    // How many writer threads were stopped.
    int count() const { return m_stopped; }
    void release();

private:
    int m_stopped = 0;
};

} // namespace couchwave::test
