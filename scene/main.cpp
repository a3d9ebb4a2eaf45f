// The lighting demo's entry point: the one application object, run with the
// command line.
#include "app/CommandLine.h"
#include "scene/LightingApp.h"

static LightingApp lightingApp;

int main(int argc, char **argv)
{
    return runFramework(lightingApp, argc, argv);
}
