#pragma once

#include <cstdint>

#include "render/Draw3DObject.h"

namespace zel {

class BorderLayout;
class Image;

// A rectangular frame of nine images named by a border layout: corners at
// their own size, edges stretched along the frame, the centre both ways.
// Positions are whole pixels; stretch factors keep their fractions.
class Border : public Draw3DObject {
public:
    struct Piece {
        Image* image = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        float scaleX = 0.0f;
        float scaleY = 0.0f;
    };

    // The layout is not owned; a null one gives an empty border.
    Border(BorderLayout* layout, int x, int y, int width, int height);
    ~Border() override;

    Border(const Border&) = delete;
    Border& operator=(const Border&) = delete;

    void build(BorderLayout* layout, int x, int y, int width, int height);
    void render() override;
    // Moves every piece by the change, without flooring again.
    void setPosition(int x, int y);
    float getX() const { return static_cast<float>(x); }
    float getY() const { return static_cast<float>(y); }
    void setColor(std::uint32_t argb) { color = argb; }
    std::uint32_t getColor() const { return color; }
    // Replaces the alpha byte by the low byte of alpha.
    void setAlpha(int alpha);
    // alpha * 255, truncated.
    void setAlpha(float alpha);
    // Top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
    const Piece& getPiece(int k) const { return pieces[k]; }

private:
    void releasePieces();

    BorderLayout* layout = nullptr;
    int height = 0;
    int width = 0;
    int x = 0;
    int y = 0;
    Piece pieces[9];
    std::uint32_t color = 0;
};

} // namespace zel
