// The lighting demo's entry point: the one application object, run with the
// command line.
#include "app/CommandLine.h"
#include "scene/LightingApp.h"

int main(int argc, char **argv)
{
    // Made here, not at namespace scope: its constructor reads constants and
    // objects of other files, which are all initialised by the time main runs.
    static LightingApp lightingApp;
    return runFramework(lightingApp, argc, argv);
}
