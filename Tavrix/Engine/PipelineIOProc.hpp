#pragma once
// The I/O procedure the engine installs on each of its aggregate devices, main and route: the
// client data is the pipeline's DSPProcessor, which renders the cycle with flush-to-zero and
// denormals-are-zero set around it. Called on the device's I/O thread: no allocation, no lock,
// no system call. Always answers 0, also without client data.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/RealtimeAnnotations.hpp"

namespace tavrix {

coreaudio::OSStatus pipelineIOProc(coreaudio::AudioObjectID device, const coreaudio::AudioTimeStamp* now,
                                   const coreaudio::AudioBufferList* inputData,
                                   const coreaudio::AudioTimeStamp* inputTime, coreaudio::AudioBufferList* outputData,
                                   const coreaudio::AudioTimeStamp* outputTime, void* clientData) noexcept
    TAVRIX_NONBLOCKING;

} // namespace tavrix
