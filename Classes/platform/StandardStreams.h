#pragma once

namespace zel {

// Standard input, output and error, which a launcher may start the program
// with closed. A file, socket or folder opened later takes the lowest free
// number, so the log would then write into it: into the display's connection,
// or a file of the user's.
class StandardStreams {
public:
    StandardStreams() = delete;

    // Gives each closed one /dev/null; run before anything else opens a file.
    static void keepOpen();
};

} // namespace zel
