#pragma once
// The audio device and the 16-channel mixer.
#include "core/types.h"

namespace bramo::audio {

// Opens and starts the output device and sets the two global volumes (1.0 is full).
void init_audio(double sfx_volume, double music_volume);
// Engine reset: empties every channel and frees every loaded sound.
void reset_audio();
// Silences every channel; loaded sounds and volumes stay.
void stop_audio();
// Releases a held lock, closes the device and resets.
void shutdown_audio();

// The device's sample rate in Hz.
extern i32 __use_freq;
// Global volumes, 0..128.
extern u8 __sfx_volume;
extern u8 __music_volume;

}  // namespace bramo::audio
