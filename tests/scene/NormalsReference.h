/*
 * Computes one smooth normal per vertex of an indexed triangle list with a plain double loop. Each
 * usable triangle adds its unit normal to its own corners, then a tenfold share to every vertex
 * lying at one of those corners, and a last pass scales the sums to unit length. Area carries no
 * weight, and a vertex no usable triangle touches keeps a zero normal.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/Math.h"
#include "foundation/Vertex.h"

namespace scenetest {

// The normals computed as the rule states it: every vertex compared with the
// corners of every triangle.
inline std::vector<float> referenceNormals(const std::vector<float>& v, const std::vector<std::uint16_t>& idx)
{
    const std::size_t count = v.size() / 3;
    std::vector<float> n(v.size(), 0.0f);
    auto near = [&](std::size_t i, std::size_t c) {
        return std::fabs(v[3 * i] - v[3 * c]) < 1e-5f && std::fabs(v[3 * i + 1] - v[3 * c + 1]) < 1e-5f &&
               std::fabs(v[3 * i + 2] - v[3 * c + 2]) < 1e-5f;
    };
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const std::size_t c[3] = {idx[t], idx[t + 1], idx[t + 2]};
        if (c[0] >= count || c[1] >= count || c[2] >= count)
            continue;
        const zel::Vertex p0(v[3 * c[0]], v[3 * c[0] + 1], v[3 * c[0] + 2]);
        const zel::Vertex p1(v[3 * c[1]], v[3 * c[1] + 1], v[3 * c[1] + 2]);
        const zel::Vertex p2(v[3 * c[2]], v[3 * c[2] + 1], v[3 * c[2] + 2]);
        // With the usual cross product this edge order gives (0, 0, -1) for the corners (0,0,0),
        // (1,0,0), (0,1,0).
        const zel::Vertex face = zel::Math::cross(p2 - p0, p1 - p0);
        const float length = face.length();
        // The negated test rejects NaN as well as zero, so a degenerate triangle cannot spoil the
        // sums.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        const zel::Vertex f = face / length;
        for (std::size_t k : c) {
            n[3 * k] += f.getX();
            n[3 * k + 1] += f.getY();
            n[3 * k + 2] += f.getZ();
        }
        // A corner is near itself and so collects 1 + 10 = 11 shares; another vertex at the same
        // place collects 10.
        const zel::Vertex lean = f * 10.0f;
        for (std::size_t i = 0; i < count; ++i)
            if (near(i, c[0]) || near(i, c[1]) || near(i, c[2])) {
                n[3 * i] += lean.getX();
                n[3 * i + 1] += lean.getY();
                n[3 * i + 2] += lean.getZ();
            }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const zel::Vertex sum(n[3 * i], n[3 * i + 1], n[3 * i + 2]);
        const float length = sum.length();
        if (length > 0.0f && std::isfinite(length)) {
            const zel::Vertex unit = sum / length;
            n[3 * i] = unit.getX();
            n[3 * i + 1] = unit.getY();
            n[3 * i + 2] = unit.getZ();
        }
    }
    return n;
}

} // namespace scenetest
