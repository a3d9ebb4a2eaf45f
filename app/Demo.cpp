// Demo recording and playback, and the framework's camera and demo console
// commands. Until they exist, recordings cannot be started and no line is a
// command of the framework.
#include "app/FrameworkApp.h"

bool FrameworkApp::beginRecording(const char *)
{
    return false;
}

void FrameworkApp::recordFrame() {}

void FrameworkApp::stopRecording()
{
    if (recordFile) {
        fclose(recordFile);
        recordFile = nullptr;
    }
    recording = false;
}

bool FrameworkApp::loadDemo(const char *)
{
    return false;
}

void FrameworkApp::playbackStep()
{
    playing = false;
    freeFlight();
}

bool FrameworkApp::processCommand(const char *, String &)
{
    return false;
}
