// The extension loader: token search in the driver's extension strings and
// the fetching of the entry points, in the order of the extension table.
#include "render/Extensions.h"

#include "platform/GLContext.h"

#include <cstdio>
#include <cstring>
#include <string>

// The flags and the pointers, all false and null until a context is searched.
#define VELTRA_DEFINE_FLAG(flag, ...) bool flag = false;
VELTRA_EXTENSION_TABLE(VELTRA_DEFINE_FLAG, VELTRA_DEFINE_FLAG, VELTRA_DEFINE_FLAG,
                       VELTRA_DEFINE_FLAG, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE,
                       VELTRA_IGNORE)

namespace {

// True when expansion (an entry point's name after the preprocessor) is
// "glext::" and then name: the name reaches its pointer.
constexpr bool reachesPointer(const char *name, const char *expansion)
{
    const char prefix[] = "glext::";
    // An expansion shorter than the prefix fails at its own terminator, so the loop does not read
    // past it. A glBlendColorEXT without its #define fails at 'B' against 'e'.
    for (int i = 0; prefix[i] != '\0'; i++, expansion++) {
        if (*expansion != prefix[i])
            return false;
    }
    for (; *name != '\0' && *name == *expansion; name++, expansion++) {
    }
    // Both must end together, so neither a cut-off nor a longer name passes.
    return *name == '\0' && *expansion == '\0';
}

} // namespace

#define VELTRA_STRING(x) #x
// The extra step expands x before # turns it into text; VELTRA_STRING alone would give the bare
// name.
#define VELTRA_EXPANDED_STRING(x) VELTRA_STRING(x)
// Here name expands to its glext:: form, so the last line defines the pointer the header declares,
// while #name keeps the table's spelling.
#define VELTRA_DEFINE_ENTRY(type, name) \
    static_assert(reachesPointer(#name, VELTRA_EXPANDED_STRING(name)), \
                  #name ": its #define to glext::" #name " is missing in Extensions.h"); \
    type name = nullptr;
VELTRA_EXTENSION_TABLE(VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE,
                       VELTRA_DEFINE_ENTRY, VELTRA_IGNORE, VELTRA_IGNORE)
PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB = nullptr;
PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT = nullptr;

bool isExtensionSupported(const char *extensions, const char *name)
{
    // An empty name would match with length 0 and leave the search below standing still.
    if (extensions == nullptr || name == nullptr || *name == '\0')
        return false;
    const size_t length = strlen(name);
    // A rejected match can be skipped whole: GL_EXT_texture is passed over inside GL_EXT_texture3D
    // and still found as a later token.
    for (const char *found = extensions; (found = strstr(found, name)) != nullptr;
         found += length) {
        // The first test keeps found[-1] from reading before the string.
        const bool startsToken = found == extensions || found[-1] == ' ';
        const char after = found[length];
        if (startsToken && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

namespace {

// Set by loadExtensionsFrom before the table runs, since the rows hand fetchEntryPoint only a
// pointer and a name.
ProcAddressLookup currentLookup = nullptr;

template <typename Pointer>
void fetchEntryPoint(Pointer &pointer, const char *name)
{
    // A null result is stored too; the REQUIRE rows test for it.
    pointer = reinterpret_cast<Pointer>(currentLookup(name));
}

// The layer's swap-interval call stands in for wglSwapIntervalEXT.
int swapIntervalThroughLayer(int interval)
{
    return platform::setSwapInterval(interval) ? 1 : 0;
}

// What the platform layer offers in place of WGL, as a window-system
// extension string.
std::string windowSystemString;

const char *getWindowSystemExtensions()
{
    // The text belongs to windowSystemString and lasts until the next composition.
    return windowSystemString.c_str();
}

void composeWindowSystemExtensions(const char *glExtensions, int glMajorVersion)
{
    windowSystemString = "WGL_ARB_extensions_string WGL_ARB_pixel_format";
    // Each added name brings its own leading space, so the names stay separate tokens.
    if (isExtensionSupported(glExtensions, "GL_ARB_multisample") ||
        platform::currentSampleBuffers() > 0)
        windowSystemString += " WGL_ARB_multisample";
    if (platform::swapIntervalAdjustable())
        windowSystemString += " WGL_EXT_swap_control";
    // Version 3 is enough by itself, even with a null GL string.
    if (isExtensionSupported(glExtensions, "GL_EXT_framebuffer_object") ||
        isExtensionSupported(glExtensions, "GL_ARB_framebuffer_object") || glMajorVersion >= 3)
        windowSystemString += " WGL_ARB_pbuffer WGL_ARB_render_texture";
}

} // namespace

void loadExtensions()
{
    const char *glExtensions = nullptr;
    const char *windowSystem = nullptr;
    int glMajorVersion = 0;
    // Cleared first, so that without a context it ends up null.
    wglGetExtensionsStringARB = nullptr;
    if (platform::hasCurrentGLContext()) {
        glExtensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
        const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
        // "4.6.0" gives 4; text without a leading number gives 0, which fails the version tests.
        if (version == nullptr || sscanf(version, "%d", &glMajorVersion) != 1)
            glMajorVersion = 0;
        // Must precede the call below, which reads the string composed here.
        composeWindowSystemExtensions(glExtensions, glMajorVersion);
        wglGetExtensionsStringARB = getWindowSystemExtensions;
        windowSystem = wglGetExtensionsStringARB();
    }
    loadExtensionsFrom(glExtensions, windowSystem, glMajorVersion, platform::getGLProcAddress);
}

void loadExtensionsFrom(const char *gl, const char *windowSystem, int glMajorVersion,
                        ProcAddressLookup lookup)
{
    currentLookup = lookup;
    // Whether the entry points of the rows below the last flag row are fetched.
    bool fetching = false;
// Rows run in table order, each flag row setting fetching for the entry rows under it.
#define VELTRA_LOAD_GL(flag) fetching = flag = isExtensionSupported(gl, #flag);
#define VELTRA_LOAD_GL_EITHER(flag, name) \
    fetching = flag = isExtensionSupported(gl, #flag) || isExtensionSupported(gl, #name);
#define VELTRA_LOAD_WGL(flag) fetching = flag = isExtensionSupported(windowSystem, #flag);
// A condition may name glMajorVersion, so the parameter must keep that name.
#define VELTRA_LOAD_WHEN(condition) fetching = (condition);
#define VELTRA_LOAD_ENTRY(type, name) \
    if (fetching) \
        fetchEntryPoint(name, #name);
#define VELTRA_LOAD_ENTRY_AS(name, lookupName) \
    if (fetching) \
        fetchEntryPoint(name, #lookupName);
// Works only below the ENTRY row that fills name; fetching is left alone.
#define VELTRA_LOAD_REQUIRE(flag, name) \
    if (flag && name == nullptr) \
        flag = false;
    VELTRA_EXTENSION_TABLE(VELTRA_LOAD_GL, VELTRA_LOAD_GL_EITHER, VELTRA_LOAD_WGL, VELTRA_IGNORE,
                           VELTRA_LOAD_WHEN, VELTRA_LOAD_ENTRY, VELTRA_LOAD_ENTRY_AS,
                           VELTRA_LOAD_REQUIRE)
    WGL_ARB_extensions_string = windowSystem != nullptr;
    // Tested after the table, whose last row sets this flag.
    if (WGL_EXT_swap_control)
        wglSwapIntervalEXT = swapIntervalThroughLayer;
}
