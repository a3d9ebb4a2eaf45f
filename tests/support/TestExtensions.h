// The extension flags and entry points of the current test context's
// driver, as the application's start loads them: the GL string of the
// context and the window-system extensions render targets need, which the
// test context's SDL window always offers.
#pragma once

#include "render/Extensions.h"
#include "tests/support/GLTestContext.h"

#include <cstdio>

inline void loadTestExtensions()
{
    int major = 0;
    std::sscanf(reinterpret_cast<const char *>(glGetString(GL_VERSION)), "%d", &major);
    loadExtensionsFrom(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)),
                       "WGL_ARB_pbuffer WGL_ARB_render_texture", major,
                       platform::GLTestContext::procAddress);
}
