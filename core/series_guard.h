// What keeps a series whole against a second run and against interruptions: a
// lock that one split or join of the series holds while it runs, and the removal
// of temporary files that an interrupted run left behind.
#pragma once

#include <string>

namespace kestrova {

// A short tag for the series of split files named `partBaseName` + "." + index,
// the same for every spelling of the series' name within its folder; it names the
// series' lock and temporary files.
std::string SeriesTag(const std::string& partBaseName);

class SeriesLock {
public:
    // Takes the series' lock, or finds it held by another run (held() false). In a
    // folder that cannot be written, where no run can change the series, it takes
    // nothing and counts as held. Throws FileError on other failures.
    explicit SeriesLock(const std::string& partBaseName);
    ~SeriesLock();
    SeriesLock(const SeriesLock&) = delete;
    SeriesLock& operator=(const SeriesLock&) = delete;

    bool held() const { return held_; }

private:
    std::string path_;
    int fd_ = -1;
    bool held_ = false;
};

// The message for a series whose lock another run holds.
std::string SeriesInUseMessage(const std::string& partBaseName);

// Deletes the temporary files that an interrupted run of the series left in its
// folder; call it only while holding the series' lock. Never throws: a file that
// cannot be deleted stays, as it did before.
void RemoveLeftoverTemporaries(const std::string& partBaseName);

} // namespace kestrova
