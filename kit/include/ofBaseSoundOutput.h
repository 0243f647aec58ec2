#pragma once

// What an application is asked for sound output. The kit opens no sound device, so nothing
// calls these; each form passes on to the next, down to audioRequested, which does nothing.
class ofBaseSoundOutput {
public:
    virtual ~ofBaseSoundOutput() {}

    virtual void audioOut(float* output, int bufferSize, int nChannels, int deviceID, unsigned long long tickCount) {
        (void)deviceID;
        (void)tickCount;
        audioOut(output, bufferSize, nChannels);
    }
    virtual void audioOut(float* output, int bufferSize, int nChannels) {
        audioRequested(output, bufferSize, nChannels);
    }
    virtual void audioRequested(float* output, int bufferSize, int nChannels) {
        (void)output;
        (void)bufferSize;
        (void)nChannels;
    }
};
