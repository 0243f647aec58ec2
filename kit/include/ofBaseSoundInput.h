#pragma once

// What an application hears of sound input. The kit opens no sound device, so nothing calls
// these; each form passes on to the next, down to audioReceived, which does nothing.
class ofBaseSoundInput {
public:
    virtual ~ofBaseSoundInput() {}

    virtual void audioIn(float* input, int bufferSize, int nChannels, int deviceID, unsigned long long tickCount) {
        (void)deviceID;
        (void)tickCount;
        audioIn(input, bufferSize, nChannels);
    }
    virtual void audioIn(float* input, int bufferSize, int nChannels) { audioReceived(input, bufferSize, nChannels); }
    virtual void audioReceived(float* input, int bufferSize, int nChannels) {
        (void)input;
        (void)bufferSize;
        (void)nChannels;
    }
};
