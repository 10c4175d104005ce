#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/WholeFile.h"

// A whole text file held as lines, with the name it was last loaded from.
class EntireFile {
public:
    EntireFile();
    // A missing file leaves no lines, but the name is kept.
    explicit EntireFile(const zel::String& name);
    virtual ~EntireFile();

    // A file of more than limit bytes adds no line, nor does anything but a
    // regular file.
    bool loadFile(const zel::String& name, std::size_t limit = zel::WholeFile::textLimit);
    bool appendFile(const zel::String& name, std::size_t limit = zel::WholeFile::textLimit);
    // Every line ends in CR LF, the last one too. Replaces the file whole
    // through a temporary file; false, with the old file kept, on any failure,
    // and then reason (when given) says why in the system's words.
    bool storeFile(const zel::String& name, zel::String* reason = nullptr) const;
    // The bytes storeFile writes.
    std::string text() const;

    // An index outside 0..count is ignored: the line is not inserted.
    void insertLine(int index, const zel::String& line);
    int getLineCount() const;
    // An index outside the lines gives a scratch line, empty on every call, so a
    // caller's mistake can neither read nor write outside the lines.
    zel::String& getLine(int index);
    void clear();

    const zel::String& getFileName() const { return fileName; }
    // Names the lines without reading or storing anything.
    void setFileName(const zel::String& name) { fileName = name; }

private:
    std::vector<zel::String> lines;
    zel::String fileName;
    zel::String outOfRange;
};
