// The four kinds of frequency response a filter design asks for, shared by
// the FIR and IIR designs.
#pragma once

enum class filter_response { lowpass, highpass, bandpass, bandstop };
