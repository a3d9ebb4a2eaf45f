// The frame-rate counter's ring of the last 15 instantaneous rates, and the
// median it shows. The ring is process-wide: it survives window re-creations.
#pragma once

enum { FPS_RING_SIZE = 15 };

extern float fpsRing[FPS_RING_SIZE];
extern int fpsRingIndex; // the next slot to write

// Stores one frame's rate in the ring.
void addFrameRate(float rate);
// The 8th-smallest distinct positive rate in the ring (the median of 15
// distinct rates), rounded; 0 while fewer than 8 distinct rates are there.
int displayedFrameRate(const float ring[FPS_RING_SIZE]);
