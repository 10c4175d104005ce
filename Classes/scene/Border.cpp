/*
 * Draws a resizable frame from nine images in a 3 x 3 grid, numbered row by row with the centre at
 * 4. build fetches the images named by the layout, then works out each piece's place and stretch;
 * render and setPosition reuse those results. Corners keep their size, edges stretch along one
 * axis and the centre along both.
 */
#include "scene/Border.h"

#include <cmath>

#include "foundation/Log.h"
#include "layout/BorderLayout.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

Border::Border(BorderLayout* layout, int x, int y, int width, int height)
{
    build(layout, x, y, width, height);
}

Border::~Border()
{
    releasePieces();
}

void Border::releasePieces()
{
    for (Piece& piece : pieces) {
        delete piece.image;
        piece.image = nullptr;
    }
}

void Border::build(BorderLayout* borderLayout, int left, int top, int frameWidth, int frameHeight)
{
    layout = borderLayout;
    x = left;
    y = top;
    width = frameWidth;
    height = frameHeight;
    color = 0xFFFFFFFFu;
    // build may run again on a filled border, so the old images are deleted before their pointers
    // are overwritten.
    releasePieces();
    if (layout == nullptr) {
        Log::say("BorderLayout does not exist");
        // All pieces stay null in this case, and render and setPosition pass over them.
        return;
    }
    ImageHandler* registry = ImageHandler::getInstance();
    float w[9];
    float h[9];
    for (int k = 0; k < 9; ++k) {
        // The image becomes this border's own: releasePieces deletes it.
        pieces[k].image = registry->getImage(String(layout->names[k].c_str()));
        pieces[k].image->addFlags(0xFFF);
        w[k] = static_cast<float>(pieces[k].image->getWidth());
        h[k] = static_cast<float>(pieces[k].image->getHeight());
    }
    // Column widths come from the middle row and row heights from the middle column, so the corner
    // images should match those sizes to join without gaps. With width 200, side pieces of 16 and
    // a centre of 8, the inner width is 168 and stretchX is 21.
    const float innerWidth = static_cast<float>(width) - (w[3] + w[5]);
    const float innerHeight = static_cast<float>(height) - (h[1] + h[7]);
    // A centre of no size (an image the registry does not know) has nothing
    // to stretch: the middle pieces are then drawn at no size either.
    if (w[4] <= 0.0f || h[4] <= 0.0f)
        Log::log("Border", String("The centre image \"") + layout->names[4] + "\" has no size", 3);
    const float stretchX = w[4] > 0.0f ? innerWidth / w[4] : 0.0f;
    const float stretchY = h[4] > 0.0f ? innerHeight / h[4] : 0.0f;

    float rowY = static_cast<float>(y);
    const float columnX[3] = {static_cast<float>(x), static_cast<float>(x) + w[3],
                              static_cast<float>(x) + w[3] + innerWidth};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            Piece& piece = pieces[row * 3 + column];
            // Rounds down to whole pixels; the stretch factors stay fractional.
            piece.x = std::floor(columnX[column]);
            piece.y = std::floor(rowY);
            piece.scaleX = column == 1 ? stretchX : 1.0f;
            piece.scaleY = row == 1 ? stretchY : 1.0f;
        }
        rowY += row == 0 ? h[1] : innerHeight;
    }
    for (Piece& piece : pieces) {
        piece.image->setPosition(piece.x, piece.y);
        piece.image->setScale(piece.scaleX, piece.scaleY);
    }
}

void Border::render()
{
    for (Piece& piece : pieces) {
        if (piece.image == nullptr)
            continue;
        // The colour is handed over at every draw, which is why setAlpha only has to change the
        // field.
        piece.image->setColorARGB(color, 0);
        piece.image->render();
    }
}

void Border::setPosition(int newX, int newY)
{
    for (Piece& piece : pieces) {
        if (piece.image == nullptr)
            continue;
        // Keeps the piece's distance from the frame's origin: moving x from 10 to 30 takes a piece
        // at 26 to 46. The old x and y are needed for every piece, so they are replaced only after
        // the loop.
        piece.x = piece.x - static_cast<float>(x) + static_cast<float>(newX);
        piece.y = piece.y - static_cast<float>(y) + static_cast<float>(newY);
        piece.image->setPosition(piece.x, piece.y);
    }
    x = newX;
    y = newY;
}

void Border::setAlpha(int alpha)
{
    // Replaces the top byte and keeps the RGB part. Only the low eight bits of alpha count, so the
    // useful range is 0 to 255.
    color = (color & 0x00FFFFFFu) | ((static_cast<std::uint32_t>(alpha) & 0xFFu) << 24);
}

// Takes 0 to 1 and truncates: 0.5 becomes 127.
void Border::setAlpha(float alpha)
{
    setAlpha(static_cast<int>(255.0f * alpha));
}

} // namespace zel
