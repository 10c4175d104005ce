/*
 * Defines the three shared axis values, which start at zero and stay unchanged here.
 */
#include "platform/Accelerometer.h"

namespace zel {

float Accelerometer::x = 0.0f;
float Accelerometer::y = 0.0f;
float Accelerometer::z = 0.0f;

float Accelerometer::getX()
{
    return x;
}

float Accelerometer::getY()
{
    return y;
}

float Accelerometer::getZ()
{
    return z;
}

} // namespace zel
