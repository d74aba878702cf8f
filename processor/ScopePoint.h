#pragma once

// One vectorscope sample of the fixed stereo signal, passed from the audio thread to the editor.
struct ScopePoint
{
    float left = 0.0f;
    float right = 0.0f;
};
