#pragma once

// One frame of analysis values, made sixty times a second on the audio thread and handed to the
// message thread through the engine's frame FIFO. Correlations are -1..1, levels in dB with a
// floor of -120, peaks linear (they may exceed 1). The defaults describe silence.
struct AnalysisFrame
{
    static constexpr float floorDb = -120.0f;

    float corrFull = 0.0f;
    float corrLow = 0.0f;
    float corrMid = 0.0f;
    float corrHigh = 0.0f;
    float levelLowDb = floorDb;
    float levelMidDb = floorDb;
    float levelHighDb = floorDb;
    float monoDropDb = 0.0f;        // -60..0; 0 when too quiet to tell
    float loudnessLeftDb = floorDb; // K-weighted
    float loudnessRightDb = floorDb;
    float peakLeft = 0.0f;          // largest |sample| since the previous frame
    float peakRight = 0.0f;
    float levelFullDb = floorDb;
    bool hasSignal = false;
};
