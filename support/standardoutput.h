// Standard output that remembers why a write to it failed. std::cout only
// tells that some write failed, and by the time a program looks, errno
// has long been overwritten; the watch notes the system's reason at the
// failing write itself.
#ifndef SUPPORT_STANDARDOUTPUT_H
#define SUPPORT_STANDARDOUTPUT_H

class StandardOutput {
public:
    // Puts the watch between std::cout and its buffer: the bytes and when
    // they are written stay as they were. Once, at the start of main.
    static void Watch();
    // The system's reason for the first write to std::cout that failed
    // since Watch ("Input/output error" when the system gave none).
    static char const* GetErrorText();
};

#endif
