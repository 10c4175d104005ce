#include "ImageCheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "layout/LayoutHandler.h"
#include "platform/Path.h"
#include "render/Bitmap.h"
#include "render/BitmapData.h"
#include "render/Image.h"
#include "render/ImageGroup.h"
#include "render/ImageHandler.h"

namespace imagecheck {

namespace {

const char* const imageExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".psd", ".pnm", ".ppm", ".pgm"};

const char* const indexKeywords[] = {"dims",   "rdims", "animframe", "image",    "imagegroup",      "animation",
                                     "position", "scale", "rotation",  "handle",   "group",           "lifetime",
                                     "resolutionscale", "prefix", "raster"};

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The engine logs to standard error; while one file is checked its lines go
// into a string instead, and every line that is left there is a problem.
class LogCapture {
public:
    LogCapture() : previous(std::cerr.rdbuf(captured.rdbuf())) {}
    ~LogCapture() { std::cerr.rdbuf(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string take()
    {
        std::string text = captured.str();
        captured.str("");
        return text;
    }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};

// Lines are split as the registry splits them: at CR or LF.
std::vector<std::string> readLines(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

ImageCheck::ImageCheck(std::string dataFolder) : dataFolder(std::move(dataFolder)) {}

std::vector<std::string> ImageCheck::findImages(const std::string& dataFolder, std::vector<std::string>& unlisted)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const fs::path root(dataFolder);
    // Folder by folder, so that one that cannot be listed is said and the
    // others are listed still. Links to folders are not followed.
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path folder = folders.back();
        folders.pop_back();
        std::error_code error;
        for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
            // Anything but a folder is looked at: a pipe or a device named as a
            // picture is a picture the program cannot read, and is said.
            std::error_code ignored;
            if (it->is_directory(ignored)) {
                if (!it->is_symlink(ignored))
                    folders.push_back(it->path());
                continue;
            }
            const std::string extension = lower(it->path().extension().string());
            if (std::find(std::begin(imageExtensions), std::end(imageExtensions), extension) ==
                std::end(imageExtensions))
                continue;
            names.push_back(it->path().lexically_relative(root).generic_string());
        }
        if (error) {
            const std::string name = folder == root ? dataFolder : folder.lexically_relative(root).generic_string();
            unlisted.push_back(name + ": the folder cannot be listed: " + error.message());
        }
    }
    std::sort(names.begin(), names.end());
    std::sort(unlisted.begin(), unlisted.end());
    return names;
}

std::vector<std::string> ImageCheck::run()
{
    problems.clear();
    filesChecked = 0;
    std::vector<std::string> unlisted;
    const std::vector<std::string> names = findImages(dataFolder, unlisted);
    for (const std::string& folder : unlisted)
        report(folder);

    // The program runs in its data folder and names every file relative to
    // it; index names are cut at the first "." of that relative name.
    char* previous = getcwd(nullptr, 0);
    if (chdir(dataFolder.c_str()) != 0) {
        report(dataFolder + ": cannot enter the folder");
        std::free(previous);
        return problems;
    }
    zel::Log::setDefaultMaxLevel(3);
    // A second run in the same process must read every file again, not find
    // the bitmaps of the first. The registry keeps image groups for good, so
    // only the groups this run declares are checked.
    zel::ImageHandler* handler = zel::ImageHandler::getInstance();
    handler->unloadAll();
    groupsBefore.clear();
    for (const auto& entry : handler->getImageGroups())
        groupsBefore.insert(entry.first.getText());
    for (const std::string& name : names)
        checkFile(name);
    checkGroups();
    if (previous) {
        if (chdir(previous) != 0)
            report(std::string(previous) + ": cannot return to the folder");
        std::free(previous);
    }
    return problems;
}

void ImageCheck::report(const std::string& text)
{
    problems.push_back(text);
}

void ImageCheck::reportLog(const std::string& where, const std::string& captured)
{
    std::istringstream lines(captured);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            report(where + ": engine log: " + line);
}

void ImageCheck::checkFile(const std::string& name)
{
    ++filesChecked;
    const std::string indexName = zel::ImageHandler::indexFileName(zel::String(name)).c_str();
    // The engine finds files without regard to letter case; read the same file.
    const std::string indexPath = zel::Path::toNative(indexName);
    const bool hasIndex = std::filesystem::is_regular_file(indexPath);
    const bool isLayout = hasIndex && checkIndexLines(indexName, indexPath);

    LogCapture capture;
    zel::ImageHandler* handler = zel::ImageHandler::getInstance();
    zel::Bitmap* bitmap = handler->loadBitmap(zel::String(name), 1, zel::ImageHandler::LIFETIME_SHORT, 1.0f);
    bitmap->setLoaded(0, true, false);
    if (bitmap->hasError()) {
        report(name + ": cannot be read: " + bitmap->getError().getText());
    } else if (zel::BitmapData* pixels = bitmap->getPixelData()) {
        const int depth = pixels->getDepth();
        if (depth != 24 && depth != 32)
            report(name + ": " + std::to_string(depth) +
                   " bits per pixel; textures are made only from RGB (24) or RGBA (32) pictures");
    }
    if (!bitmap->hasError() && !isLayout)
        checkFrames(name);
    reportLog(name, capture.take());
    bitmap->setLoaded(0, false, false);

    if (isLayout && !bitmap->hasError()) {
        checkLayout(name);
        reportLog(indexName, capture.take());
    }
}

bool ImageCheck::checkIndexLines(const std::string& indexName, const std::string& indexPath)
{
    bool ok = false;
    const std::vector<std::string> lines = readLines(indexPath, ok);
    if (!ok) {
        report(indexName + ": cannot be read");
        return false;
    }
    for (const std::string& line : lines) {
        const std::string key = trimBlanks(lower(line.substr(0, line.find('='))));
        if (key == "widget" || key == "textarea")
            return true;
    }

    int number = 0;
    for (const std::string& line : lines) {
        ++number;
        if (line.empty())
            continue;
        const std::string where = indexName + ":" + std::to_string(number);
        const auto equals = line.find('=');
        const std::string key = lower(line.substr(0, equals));
        if (key.empty() ? false : key[0] == '#')
            continue;
        // The registry compares the keyword exactly, so a blank before "="
        // makes a line that it ignores without a word.
        if (std::find(std::begin(indexKeywords), std::end(indexKeywords), key) == std::end(indexKeywords)) {
            report(where + ": unknown keyword \"" + line.substr(0, equals) + "\"; the line has no effect");
            continue;
        }
        if (equals == std::string::npos) {
            report(where + ": \"" + key + "\" without \"=\" and a value; the line has no effect");
            continue;
        }
        const std::string value = line.substr(equals + 1);
        if (key == "lifetime" && value != "short" && value != "long" && value != "persistent")
            report(where + ": lifetime \"" + value + "\" is none of short, long, persistent; it is ignored");
    }
    return false;
}

void ImageCheck::checkFrames(const std::string& name)
{
    zel::ImageHandler* handler = zel::ImageHandler::getInstance();
    zel::Bitmap* bitmap = handler->findBitmap(zel::String(name));
    const long long width = bitmap->getWidth();
    const long long height = bitmap->getHeight();
    const std::string indexName = zel::ImageHandler::indexFileName(zel::String(name)).getText();

    for (const auto& entry : handler->getImages()) {
        const zel::ImageHandler::ImageEntry& image = entry.second;
        if (image.bitmap != bitmap)
            continue;
        const std::string imageName = entry.first.getText();
        for (const zel::ImageHandler::Frame& frame : image.frames) {
            if (frame.x == -1 && frame.y == -1 && frame.width == -1 && frame.height == -1) {
                if (imageName == name)
                    report(indexName + ": the image named after the file gets the empty frame (-1, -1, -1, -1); "
                                       "start the index with a dims line for the whole picture");
                else
                    report(indexName + ": image \"" + imageName +
                           "\" has no dims or rdims line before the next image");
                continue;
            }
            // A mirrored frame has a negative size and starts at its far edge.
            long long left = frame.x, right = static_cast<long long>(frame.x) + frame.width;
            long long top = frame.y, bottom = static_cast<long long>(frame.y) + frame.height;
            if (left > right)
                std::swap(left, right);
            if (top > bottom)
                std::swap(top, bottom);
            if (left == right || top == bottom || left < 0 || top < 0 || right > width || bottom > height) {
                report(indexName + ": image \"" + imageName + "\" frame (" + std::to_string(frame.x) + ", " +
                       std::to_string(frame.y) + ", " + std::to_string(frame.width) + ", " +
                       std::to_string(frame.height) + ") is empty or outside the " + std::to_string(width) + " x " +
                       std::to_string(height) + " picture");
            }
        }
        zel::Image* made = handler->getImage(entry.first);
        if (!made->hasBitmap())
            report(indexName + ": image \"" + imageName + "\" has no bitmap");
        delete made;
    }
}

void ImageCheck::checkGroups()
{
    // A group member that no index declares as an image logs "Did not find
    // image" when the group is made.
    LogCapture capture;
    zel::ImageHandler* handler = zel::ImageHandler::getInstance();
    for (const auto& entry : handler->getImageGroups()) {
        if (groupsBefore.count(entry.first.getText()))
            continue;
        delete handler->getImageGroup(entry.first);
        reportLog("image group \"" + entry.first.getText() + "\"", capture.take());
    }
}

void ImageCheck::checkLayout(const std::string& name)
{
    zel::LayoutHandler::loadLayout(zel::String(name), 1);
}

} // namespace imagecheck
