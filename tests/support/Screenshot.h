#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace testsupport {

// The picture drawn so far, as RGBA rows from the top. SDL's 1.2 layer may
// draw into a multisampled framebuffer of its own, which glReadPixels cannot
// read; its content is resolved into a plain one first.
class ScreenReader {
public:
    ScreenReader(int width, int height) : width(width), height(height)
    {
        GLint drawing = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
        GLint reading = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
        glFinish();
        if (drawing == 0) {
            read();
            return;
        }
        GLuint resolved = 0;
        GLuint colour = 0;
        glGenFramebuffers(1, &resolved);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawing));
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
        read();
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &resolved);
    }

    struct Pixel {
        int r, g, b;
        bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
        friend std::ostream& operator<<(std::ostream& out, const Pixel& p)
        {
            return out << '(' << p.r << ',' << p.g << ',' << p.b << ')';
        }
    };

    // x and y from the top left.
    Pixel at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    // The picture as an RGB PNG, top row first, for a test's screenshot.
    bool writePng(const std::string& path) const
    {
        std::vector<std::uint8_t> rows;
        rows.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel p = at(x, y);
                rows.insert(rows.end(), {static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                                         static_cast<std::uint8_t>(p.b)});
            }
        return stbi_write_png(path.c_str(), width, height, 3, rows.data(), width * 3) != 0;
    }

private:
    void read()
    {
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};

#ifdef ZEL_SCREENSHOTS
// Where a window test keeps its screenshot "<name>.png" (the name may hold
// a folder): in the build's screenshot folder, which is made as needed.
inline std::string screenshotPath(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(ZEL_SCREENSHOTS) / (name + ".png");
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path.string();
}
#endif

} // namespace testsupport
