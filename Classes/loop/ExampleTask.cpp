/*
 * Keeps a copy of the given name and prints it on every update and render; std::endl flushes, so
 * each line appears at once.
 */
#include "loop/ExampleTask.h"

#include <iostream>
#include <sstream>

namespace zel {

ExampleTask::ExampleTask(const std::string& taskName)
{
    std::ostringstream text;
    text << taskName;
    name = String(text.str());
}

ExampleTask::~ExampleTask() = default;

void ExampleTask::update()
{
    std::cout << "Update Task " << name.c_str() << std::endl;
}

void ExampleTask::render()
{
    std::cout << "Rendering Task " << name.c_str() << std::endl;
}

} // namespace zel
