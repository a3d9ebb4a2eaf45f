// The console's graphics queries: the driver's vendor, renderer, version and
// extension texts. Every other line goes on to the framework's commands.
#include "render/GLApp.h"

#include "core/Ascii.h"
#include "core/Tokenizer.h"

#include <GL/gl.h>

bool GLApp::processCommand(const char *line, String &output)
{
    Tokenizer tokenizer;
    tokenizer.setString(line);
    char word[Tokenizer::bufferSize];
    if (tokenizer.next(word, isIdentifierChar)) {
        GLenum name = 0;
        if (equalsIgnoringCase(word, "extensions"))
            name = GL_EXTENSIONS;
        else if (equalsIgnoringCase(word, "vendor"))
            name = GL_VENDOR;
        else if (equalsIgnoringCase(word, "renderer"))
            name = GL_RENDERER;
        else if (equalsIgnoringCase(word, "version"))
            name = GL_VERSION;
        if (name != 0) {
            // Null without a current context: the command then says nothing.
            if (const GLubyte *text = glGetString(name)) {
                output.append(reinterpret_cast<const char *>(text));
                if (name == GL_EXTENSIONS)
                    output.replace(" ", "\r\n");
            }
            return true;
        }
    }
    return FrameworkApp::processCommand(line, output);
}
