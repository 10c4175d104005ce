#pragma once

#include <string>

#include "foundation/String.h"
#include "render/UpdateAndRenderObject.h"

namespace zel {

// The smallest task that is both updated and drawn: it writes one line to
// standard output per update and per render, naming itself. An example for
// whoever writes a scheduler task; nothing in the engine makes one.
class ExampleTask : public UpdateAndRenderObject {
public:
    explicit ExampleTask(const std::string& name);
    ~ExampleTask() override;

    void update() override;
    void render() override;

private:
    String name;
};

} // namespace zel
