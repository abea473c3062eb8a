#pragma once

#include <cstdint>
#include <string>

namespace zeltak {

// A lock file that marks a run of the program as live for as long as its process lives: the
// system lets go of the lock however the process ends, a kill included, so a lock that can be
// taken belongs to a run that is over, and none needs to be found stale. Nothing is written into
// the file. Paths are the system's bytes; only plain system calls are made, so that all of it
// also works inside exit().
class RunLock {
public:
    enum class Claim {
        Claimed,
        // A file of that name is there, or another run is looking at it just now.
        Taken,
        Failed,
    };

    RunLock() = default;
    // Lets go; the file stays.
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Creates the lock file at path, private to this user, and takes its lock without waiting.
    // A file that is there already is never taken over: two runs that chose the same name never
    // share one. error gets the system's words when Failed.
    Claim claim(const std::string& path, std::string& error);
    bool held() const { return m_handle != NoHandle; }
    // Whether the file at path is still the one held, and not removed (with its folder, say)
    // or replaced meanwhile.
    bool isStillAt(const std::string& path) const;
    // Lets go of the lock; the file stays.
    void letGo();
    // Removes the file at path, while still holding it so that no other run can take a lock
    // that is going, and lets go.
    void removeAndLetGo(const std::string& path);

    // True while a live run holds the lock at path. Looks without taking it for itself, so two
    // runs looking at once never take each other for the owner.
    static bool isHeld(const std::string& path);
    // Removes the files of a run that is over: file (its log), then its lock file at lockPath,
    // with the lock taken meanwhile, so that a run claiming that name just now finds it gone
    // and claims another. A live run's files, or those of a run another is looking at just
    // now, stay; without a lock file, file goes.
    static void removeEndedRun(const std::string& lockPath, const std::string& file);

private:
    static constexpr std::intptr_t NoHandle = -1;
    // The system's handle of the open lock file.
    std::intptr_t m_handle = NoHandle;
};

} // namespace zeltak
