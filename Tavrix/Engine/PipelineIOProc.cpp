/*
 * Hands one device cycle's input and output buffers to the DSPProcessor passed as client data; the
 * timestamps and device are ignored, and without client data the output buffers stay as they came.
 */
#include "Tavrix/Engine/PipelineIOProc.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"

namespace tavrix {

coreaudio::OSStatus pipelineIOProc(coreaudio::AudioObjectID, const coreaudio::AudioTimeStamp*,
                                   const coreaudio::AudioBufferList* inputData, const coreaudio::AudioTimeStamp*,
                                   coreaudio::AudioBufferList* outputData, const coreaudio::AudioTimeStamp*,
                                   void* clientData) noexcept TAVRIX_NONBLOCKING {
    if (clientData) static_cast<DSPProcessor*>(clientData)->renderWithDenormalsFlushed(inputData, outputData);
    return coreaudio::status::ok;
}

} // namespace tavrix
