#pragma once

// Root reads any file; without its two file-access capabilities it meets files' modes as any
// user does. For as long as this lives, the calling thread does without them, so that a test
// of an unreadable file holds as root too; they are taken back at the end.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride();
    ~WithoutFileAccessOverride();
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

private:
    unsigned saved_[2] = {0, 0};
    bool changed_ = false;
};
