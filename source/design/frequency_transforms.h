// Frequency transformations of an analog lowpass prototype in s, and the
// bilinear transform into z, as scipy.signal.lp2lp_zpk, lp2hp_zpk,
// lp2bp_zpk, lp2bs_zpk and bilinear_zpk compute them. Each takes a design
// with no more zeroes than poles (a proper transfer function) and returns
// the transformed one; frequencies are angular (rad/s), all > 0.
#pragma once

#include "design/zpk_design.h"

// s -> s / cutoff.
zpk_design lowpass_to_lowpass(const zpk_design &prototype, double cutoff);

// s -> cutoff / s. The zeroes at infinity move to the origin. No root of
// the prototype may be at 0.
zpk_design lowpass_to_highpass(const zpk_design &prototype, double cutoff);

// s -> (s^2 + centre^2) / (s * width): every root becomes two; the
// prototype's zeroes at infinity give as many at the origin.
zpk_design lowpass_to_bandpass(const zpk_design &prototype, double centre, double width);

// s -> (s * width) / (s^2 + centre^2): every root becomes two; the
// prototype's zeroes at infinity give pairs at +-j centre. No root of the
// prototype may be at 0.
zpk_design lowpass_to_bandstop(const zpk_design &prototype, double centre, double width);

// s -> 2 fs (z - 1) / (z + 1), without pre-warping: zeroes at infinity land
// on z = -1, so the result has as many zeroes as poles. No root may be at
// s = 2 fs.
zpk_design bilinear_transform(const zpk_design &analog, double sample_rate);

// The angular frequency in s that the bilinear transform with fs = 2 maps
// onto the digital edge e (a fraction of half the sample rate, 0 < e < 1):
// 4 tan(pi e / 2).
double prewarp_edge(double edge);
