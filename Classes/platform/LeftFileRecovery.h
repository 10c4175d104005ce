#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace zel {

// Start-up's half of AtomicFile: finishes what killed runs left of a file's
// writes, in a folder this process holds. AtomicFile::recoverLeftFiles says
// what it does.
class LeftFileRecovery {
public:
    // held is called once the folder is held, before anything is done in it.
    static AtomicFile::Recovery recover(const std::string& target, const AtomicFile::Reader& reader,
                                        const std::vector<std::string>& alsoKept, AtomicFile::FreeName freeName,
                                        const std::string& backup, const std::function<void()>& held);
};

} // namespace zel
