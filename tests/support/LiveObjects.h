// What a process holds that a restart must give back: the live OpenGL objects
// of each kind in the current context, and the resident memory.
#pragma once

#include "render/Extensions.h"

#include <fstream>
#include <ostream>
#include <unistd.h>

struct LiveObjects {
    int textures = 0, framebuffers = 0, renderbuffers = 0, programs = 0;
    bool operator==(const LiveObjects &o) const
    {
        return textures == o.textures && framebuffers == o.framebuffers &&
               renderbuffers == o.renderbuffers && programs == o.programs;
    }
};

inline std::ostream &operator<<(std::ostream &out, const LiveObjects &live)
{
    return out << live.textures << " textures, " << live.framebuffers << " framebuffers, "
               << live.renderbuffers << " renderbuffers, " << live.programs << " programs";
}

// Counted by probing the names a driver hands out, which start at 1 and are
// reused; none of the tests holds more than a few thousand at once.
inline LiveObjects countLiveObjects()
{
    const GLuint probedNames = 4096;
    LiveObjects live;
    for (GLuint name = 1; name < probedNames; name++) {
        live.textures += glIsTexture(name) ? 1 : 0;
        live.framebuffers += glIsFramebufferEXT(name) ? 1 : 0;
        live.renderbuffers += glIsRenderbufferEXT(name) ? 1 : 0;
        live.programs += glIsProgramARB(name) ? 1 : 0;
    }
    return live;
}

inline long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
