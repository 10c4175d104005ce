#include "platform/File.h"

#include <climits>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {
namespace {

const char* runtimeMode(int mode)
{
    switch (mode) {
    case 0:
        return "rb";
    case 1:
        return "wb";
    case 2:
        return "r+b";
    case 3:
        return "a+b";
    default:
        return nullptr;
    }
}

// Files of 2 GB or more are outside what the engine reads; their size is
// capped so nothing downstream sees a negative length.
int cappedSize(long long bytes)
{
    return bytes < 0 ? 0 : (bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes));
}

// Where the line reader drops text: a zero byte inside a line ends the
// line's text, and any byte after it up to the line's end is lost. Zero bytes
// before a line's text or after all of it lose nothing.
struct LostText {
    int firstZero = -1;
    int lines = 0;
};

LostText lostText(const std::vector<unsigned char>& bytes)
{
    LostText lost;
    bool text = false;
    bool counted = false;
    int zero = -1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = bytes[i];
        if (byte == 13 || byte == 10) {
            text = false;
            counted = false;
            zero = -1;
        } else if (counted) {
            continue;
        } else if (byte == 0) {
            if (text && zero < 0)
                zero = static_cast<int>(i);
        } else if (zero >= 0) {
            if (lost.lines++ == 0)
                lost.firstZero = zero;
            counted = true;
        } else {
            text = true;
        }
    }
    return lost;
}

} // namespace

File::File(const String& fileName, int mode, std::size_t readLimit)
    : name(fileName), pendingLine("")
{
    if (fileName.isEmpty())
        Log::log("File", "Tried to open file without filename", 3);

    const char* fileMode = runtimeMode(mode);
    if (!fileName.isEmpty() && mode == 0) {
        WholeFile opened(Path::toNative(fileName), readLimit);
        reason = opened.getReason();
        openError = opened.getError();
        if (opened.isOpen()) {
            const int descriptor = opened.release();
            handle = ::fdopen(descriptor, fileMode);
            if (handle == nullptr)
                ::close(descriptor);
        }
        error = handle == nullptr;
        readable = !error;
        // The size that was checked against the limit, whatever the file does next.
        size = cappedSize(static_cast<long long>(opened.getSize()));
        return;
    }
    if (!fileName.isEmpty() && fileMode != nullptr)
        handle = std::fopen(Path::toNative(fileName).c_str(), fileMode);
    struct stat info;
    const bool known = handle != nullptr && ::fstat(::fileno(handle), &info) == 0;
    // Linux opens a folder for reading; Windows, which the callers expect, does not.
    if (known && S_ISDIR(info.st_mode)) {
        std::fclose(handle);
        handle = nullptr;
    }
    if (handle == nullptr) {
        error = true;
        return;
    }
    readable = mode == 2 || mode == 3;
    writable = true;
    if (known && S_ISREG(info.st_mode) && mode != 3) {
        // A seek to the end would make the stream read the last block again;
        // the mission log screen opens hundreds of files every few seconds.
        size = cappedSize(info.st_size);
        return;
    }
    std::fseek(handle, 0, SEEK_END);
    size = cappedSize(std::ftell(handle));
    std::fseek(handle, 0, SEEK_SET);
}

File::~File()
{
    close();
}

int File::getSize()
{
    return size;
}

bool File::isEndOfStream()
{
    return static_cast<unsigned>(position) >= static_cast<unsigned>(size);
}

bool File::isOpen()
{
    return readable || writable;
}

bool File::canRead()
{
    return readable;
}

bool File::canWrite()
{
    return writable;
}

void File::close()
{
    if (handle != nullptr) {
        // A failed close can lose buffered bytes: the job did not succeed.
        if (std::fclose(handle) != 0)
            error = true;
        handle = nullptr;
    }
    readable = false;
    writable = false;
    position = 0;
}

bool File::hasError()
{
    return error;
}

void File::seek(int offset, int origin)
{
    if (handle == nullptr)
        return;
    switch (origin) {
    case 0:
        std::fseek(handle, offset, SEEK_SET);
        break;
    case 1:
        std::fseek(handle, offset, SEEK_CUR);
        break;
    case 2:
        std::fseek(handle, offset, SEEK_END);
        break;
    default:
        break;
    }
}

bool File::read(void* buffer, unsigned bytes)
{
    if (handle == nullptr) {
        error = true;
        return error;
    }
    if (std::fread(buffer, bytes, 1, handle) != 1)
        error = true;
    position = static_cast<int>(std::ftell(handle));
    return error;
}

bool File::write(const void* buffer, unsigned bytes)
{
    if (handle == nullptr) {
        error = true;
        return error;
    }
    if (std::fwrite(buffer, bytes, 1, handle) != 1)
        error = true;
    position = static_cast<int>(std::ftell(handle));
    return error;
}

bool File::exists(const String& fileName)
{
    if (fileName.isEmpty())
        return false;
    // Looked at, not opened: opening a FIFO for reading waits for a writer.
    const std::string path = Path::toNative(fileName);
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

void File::bufferContents()
{
    if (buffered)
        return;
    buffered = true;
    scanPosition = 0;
    lineStart = 0;
    // The lines are cut from the bytes really read, not from the size measured
    // at open: the file may have shrunk since.
    std::size_t got = 0;
    if (handle != nullptr && size > 0) {
        lineBuffer.resize(static_cast<std::size_t>(size));
        got = std::fread(lineBuffer.data(), 1, lineBuffer.size(), handle);
        position = static_cast<int>(std::ftell(handle));
    }
    if (got != static_cast<std::size_t>(size) || size == 0)
        error = true;
    lineBuffer.resize(got);
    const LostText lost = lostText(lineBuffer);
    if (lost.lines > 0)
        Log::log("File", name + ": the zero byte at offset " + lost.firstZero +
                             " ends the text of its line, and the bytes after it on that line are not read" +
                             (lost.lines > 1 ? String("; ") + lost.lines + " lines lose text so" : String("")),
                 3);
    fetchNextLine();
}

bool File::fetchNextLine()
{
    const int count = static_cast<int>(lineBuffer.size());
    const unsigned char* bytes = lineBuffer.data();
    while (scanPosition < count) {
        lineStart = scanPosition;
        if (bytes[scanPosition] == 13 || bytes[scanPosition] == 10) {
            ++scanPosition;
            continue;
        }
        while (scanPosition < count && bytes[scanPosition] != 13 && bytes[scanPosition] != 10)
            ++scanPosition;
        while (lineStart < scanPosition && bytes[lineStart] == 0)
            ++lineStart;
        if (lineStart == scanPosition) {
            ++scanPosition;
            continue;
        }
        int textEnd = lineStart;
        while (textEnd < scanPosition && bytes[textEnd] != 0)
            ++textEnd;
        pendingLine = String(std::string_view(reinterpret_cast<const char*>(bytes) + lineStart,
                                              static_cast<std::size_t>(textEnd - lineStart)));
        return true;
    }
    pendingLine = String("");
    return false;
}

String File::getName()
{
    return name;
}

String File::readLine()
{
    bufferContents();
    // The next line replaces the moved-out one at once.
    String line(std::move(pendingLine));
    fetchNextLine();
    return line;
}

bool File::hasNextLine()
{
    bufferContents();
    return !pendingLine.isEmpty();
}

} // namespace zel
