// Free flight, the controls step while no demo plays: the held keys move
// the camera along the axes of the last view matrix at moveSpeed, diagonals
// included.
#include "app/FrameworkApp.h"

void FrameworkApp::freeFlight()
{
    const float *m = modelview.m;
    const Vec3 right(m[0], m[4], m[8]);
    const Vec3 up(m[1], m[5], m[9]);
    const Vec3 forward(m[2], m[6], m[10]);

    Vec3 d(0, 0, 0);
    if (keyDown(leftKey))
        d -= right;
    if (keyDown(rightKey))
        d += right;
    if (keyDown(backwardsKey))
        d -= forward;
    if (keyDown(forwardsKey))
        d += forward;
    if (keyDown(downKey))
        d -= up;
    if (keyDown(upKey))
        d += up;

    if (keyDown(resetKey))
        resetCamera();

    // Diagonals move as fast as straight lines: d is made (about) unit length.
    const float q = lengthSquared(d);
    if (q != 0)
        d = rsqrtFast(q) * d;
    setPosition(position + (moveSpeed * frameTime) * d);
}
