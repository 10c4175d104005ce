#pragma once

#include "foundation/String.h"

// One positioned object of the mission template, as the template scan saw it.
struct TemplateObjectRecord {
    zel::String name;
    zel::String blockType;  // the name line of the innermost open block, case kept
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
