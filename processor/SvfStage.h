#pragma once

// One state-variable filter stage in the trapezoidal (topology-preserving) form with Butterworth
// damping, so two cascaded high-pass outputs make a 24 dB/oct Linkwitz-Riley high-pass. Plain
// data: the thread that owns the filter uses it; nothing is shared.
struct SvfStage
{
    static constexpr double damping = 1.4142135623730951; // sqrt 2

    struct Outputs
    {
        double lowPass;
        double highPass;
    };

    // Runs one sample through the stage and advances its states.
    Outputs tick (double input) noexcept
    {
        const double diff = input - ic2eq;
        const double band = a1 * ic1eq + a2 * diff;
        const double low = ic2eq + a2 * ic1eq + a3 * diff;
        ic1eq = 2.0 * band - ic1eq;
        ic2eq = 2.0 * low - ic2eq;
        return { low, input - damping * band - low };
    }

    void clearState() noexcept
    {
        ic1eq = 0.0;
        ic2eq = 0.0;
    }

    double a1 = 1.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double ic1eq = 0.0;
    double ic2eq = 0.0;
};

// Designs the stage's coefficients for a cutoff in Hz (below 1 Hz gives 1 Hz, above 0.49 x the
// sample rate gives that limit); the states are left alone. Returns the prewarped gain g.
// Called by the thread that owns the stage.
double setSvfCutoff (SvfStage& stage, double hz, double sampleRate) noexcept;
