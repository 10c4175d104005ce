#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL/SDL.h>

namespace benchsupport {

// An Xvfb display of our own unless one is set; stopped at exit.
class Display {
public:
    static void ensure()
    {
        static Display display;
        (void)display;
    }

private:
    Display()
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (std::getenv("DISPLAY") != nullptr)
            return;
        int channel[2];
        if (::pipe(channel) != 0)
            std::abort();
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(channel[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(channel[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[1]);
        std::string number;
        char c = 0;
        while (::read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(channel[0]);
        if (number.empty())
            std::abort();
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~Display()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = 0;
};

// The window the engine opens, with its attributes, straight through SDL:
// what the engine's own frame is measured against. False without a video
// mode; SDL is started either way.
inline bool openBareWindow()
{
    SDL_Init(SDL_INIT_EVERYTHING);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    return SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL | SDL_DOUBLEBUF | SDL_ASYNCBLIT) != nullptr;
}

} // namespace benchsupport
