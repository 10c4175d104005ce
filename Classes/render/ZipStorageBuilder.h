#pragma once

#include <string>

namespace zel {

// Development tool: writes a file's bytes as C++ source declaring
// "static const unsigned char cData[N]" and "static const int cDataSize", so
// the file can be compiled into a program. Constructing it does the work.
class ZipStorageBuilder {
public:
    ZipStorageBuilder(std::string inputFileName, std::string outputFileName);
    virtual ~ZipStorageBuilder();

    bool build(std::string inputFileName, std::string outputFileName);
};

} // namespace zel
