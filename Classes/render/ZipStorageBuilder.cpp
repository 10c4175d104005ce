/*
 * Turns a file into C++ source text, reading it byte by byte and writing a row at a time. The
 * constructor runs build at once; a later build call converts another pair of files independently,
 * as the object keeps no state.
 */
#include "render/ZipStorageBuilder.h"

#include "foundation/Log.h"
#include "platform/File.h"

namespace zel {

ZipStorageBuilder::ZipStorageBuilder(std::string inputFileName, std::string outputFileName)
{
    // The result is dropped here, so after construction only the log tells whether the conversion
    // worked.
    build(inputFileName, outputFileName);
}

ZipStorageBuilder::~ZipStorageBuilder() = default;

bool ZipStorageBuilder::build(std::string inputFileName, std::string outputFileName)
{
    // Opened in this order, so the output is emptied even when the input is missing.
    File input(String(inputFileName), 0);
    File output(String(outputFileName), 1);
    if (input.hasError() || output.hasError()) {
        Log::say("ZipStorageBuilder file error!", input.hasError() ? " " + inputFileName : "",
                 output.hasError() ? " " + outputFileName : "");
        return false;
    }

    const int size = input.getSize();
    std::string line = "static const unsigned char cData[" + std::to_string(size) + "] = {";
    for (int i = 0; i < size; ++i) {
        // Every eighth byte first writes out the pending line, which at i = 0 is the array
        // declaration. Ten bytes thus give the declaration, a row of eight and a row of two.
        if (i % 8 == 0) {
            line += "\n";
            output.write(line.data(), static_cast<unsigned>(line.size()));
            line = "        ";
        }
        unsigned char byte = 0;
        input.read(&byte, 1);
        line += std::to_string(static_cast<unsigned>(byte));
        // No comma follows the last byte.
        if (i < size - 1)
            line += ", ";
    }
    // The last row is still pending when the loop ends and goes out together with the closing
    // brace.
    line += "};\n\n";
    output.write(line.data(), static_cast<unsigned>(line.size()));
    const std::string sizeLine = "static const int cDataSize = " + std::to_string(size) + ";\n";
    output.write(sizeLine.data(), static_cast<unsigned>(sizeLine.size()));

    input.close();
    output.close();
    Log::say("ZipStorageBuilder done!");
    return true;
}

} // namespace zel
