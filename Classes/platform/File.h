#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/DataStream.h"
#include "platform/WholeFile.h"

namespace zel {

// A disk file opened once, by the constructor, in one of four modes:
// 0 read, 1 write (emptied or created), 2 read and write in place, 3 append.
// Names may use "\" and any letter case; the path adapter maps them.
// Failures set a sticky error flag that callers ask after opening and after
// the whole job; a transfer of zero bytes counts as a failure.
// Read mode opens through WholeFile: regular files only, without blocking,
// and of at most readLimit bytes.
class File : public DataStream {
public:
    File(const String& name, int mode, std::size_t readLimit = WholeFile::assetLimit);
    ~File() override;

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int getSize() override;
    bool isEndOfStream() override;
    bool isOpen() override;
    bool canRead() override;
    bool canWrite() override;
    void close() override;
    bool hasError() override;
    void seek(int offset, int origin) override;
    // Both return the error flag as it stands after the call.
    bool read(void* buffer, unsigned size) override;
    bool write(const void* buffer, unsigned size) override;
    // The name as given to the constructor.
    String getName() override;

    // Lines of the whole file, read in one go at the first call: CR, LF or any
    // run of them end a line, empty lines are skipped, NUL bytes at a line's
    // start are dropped and one inside a line ends its text. Text lost so is
    // logged once for the file, with the offset of the first such NUL.
    String readLine();
    bool hasNextLine();

    // Why a read-mode file did not open; empty when it did.
    const std::string& getReason() const { return reason; }
    // The system's error where a read-mode file would not open (ENOENT for
    // none there); 0 when it opened, or was refused for what it is.
    int getOpenError() const { return openError; }

    // True when the name is a file (not a folder) that can be opened for
    // reading. Never waits: a FIFO counts as a file, which no reader reads.
    static bool exists(const String& name);

    // The runtime library's stream, for a reader that reads it itself (the
    // 3-D mesh's); null when opening failed. The file still owns and closes it.
    std::FILE* getHandle() const { return handle; }

private:
    void bufferContents();
    bool fetchNextLine();

    String name;
    std::string reason;
    std::FILE* handle = nullptr;
    int position = 0;
    int size = 0;
    bool readable = false;
    bool writable = false;
    bool error = false;
    int openError = 0;
    bool buffered = false;
    int scanPosition = 0;
    int lineStart = 0;
    std::vector<unsigned char> lineBuffer;
    String pendingLine;
};

} // namespace zel
