// Makes a file impossible to delete for as long as the object lives: the
// immutable flag for root (who may delete from read-only folders), a read-only
// folder for everyone else.
#pragma once

#include <string>

namespace kestrova::testing {

class Undeletable {
public:
    explicit Undeletable(std::string path);
    ~Undeletable();
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;

    // False when this system gave no way to protect the file; the test should skip.
    bool active() const { return active_; }

private:
    std::string path_;
    bool immutable_ = false;
    bool active_ = false;
};

} // namespace kestrova::testing
